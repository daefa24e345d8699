#pragma once

#include "canvas/event.hpp"
#include "canvas/frame.hpp"

#include <any>
#include <functional>
#include <optional>
#include <typeindex>

namespace tarvex_toolkit::canvas {

enum class Cursor {
    Default,
    Pointer,
    Crosshair,
    Grab,
    Grabbing,
    Move,
    Text,
    NotAllowed,
    ResizeHorizontal,
    ResizeVertical,
    ResizeDiagonalUp,  ///< north-east to south-west
    ResizeDiagonalDown ///< north-west to south-east
};

namespace detail {

struct ErasedAction {
    std::optional<std::any> message;
    bool redraw = false;
    bool capture = false;
    bool next_frame = false;
};

/// A canvas program with its state and messages untyped, as the canvas element holds it.
struct ErasedProgram {
    std::type_index state_type = typeid(void);
    std::function<std::any()> initial_state;
    std::function<void(const std::any& state, Frame& frame, element::Rectangle bounds,
                       std::optional<element::Point> cursor)>
        draw;
    /// May be empty: the canvas ignores events.
    std::function<ErasedAction(std::any& state, const Event& event, element::Rectangle bounds,
                               std::optional<element::Point> cursor)>
        update;
    /// May be empty: the default cursor.
    std::function<Cursor(const std::any& state, element::Rectangle bounds,
                         std::optional<element::Point> cursor)>
        cursor;
    /// May be empty: no frames unless an answer asks.
    std::function<bool(const std::any& state)> wants_frame;
};

} // namespace detail
} // namespace tarvex_toolkit::canvas
