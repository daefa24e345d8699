#pragma once

#include "canvas/event.hpp"
#include "canvas/program.hpp"
#include "element/node.hpp"
#include "keyboard/key.hpp"
#include "view/editor_state.hpp"
#include "view/plain_state.hpp"

#include <array>
#include <optional>
#include <variant>

namespace tarvex_mapview::input {

namespace canvas = tarvex_toolkit::canvas;
namespace element = tarvex_toolkit::element;
using tarvex_toolkit::element::CursorShape;
using tarvex_toolkit::keyboard::Modifiers;
using view::MapItem;

enum class ResizeHandle : std::uint8_t {
    TopLeft = 0,
    Top = 1,
    TopRight = 2,
    Right = 3,
    BottomRight = 4,
    Bottom = 5,
    BottomLeft = 6,
    Left = 7,
};

/// The eight handle points of `box`, in `ResizeHandle` order.
[[nodiscard]] std::array<element::Point, 8> handle_points(const element::Rectangle& box);
/// `box` with the edges `handle` drags moved to `to`, never narrower or lower than half a unit.
[[nodiscard]] element::Rectangle resized_box(const element::Rectangle& box, ResizeHandle handle,
                                             element::Point to);
/// Each coordinate rounded to the whole unit (halves away from zero), unless Alt is held.
[[nodiscard]] element::Point snap(element::Point point, const Modifiers& modifiers);

// The editor canvas's gestures. Points are map units, cursors pixels.
namespace gesture {
struct Idle {};
struct Panning {
    element::Vector translation;
    element::Point cursor;
};
struct PressedOnItem {
    MapItem item;
    bool was_selected = false;
    bool shift = false;
    element::Point cursor;
    element::Point point;
};
struct MovingSelection {
    element::Point start;
    element::Point current;
};
struct BoxSelecting {
    bool additive = false;
    element::Point start;
    element::Point current;
};
struct DraggingExit {
    view::RoomNumber source = 0;
    element::Point source_centre;
    element::Point current;
};
struct CreatingItem {
    view::DrawnItemKind kind = view::DrawnItemKind::Label;
    element::Point start;
    element::Point current;
};
struct Resizing {
    MapItem item;
    ResizeHandle handle = ResizeHandle::TopLeft;
    element::Rectangle box;
    element::Point current;
};
} // namespace gesture

using Gesture = std::variant<gesture::Idle, gesture::Panning, gesture::PressedOnItem,
                             gesture::MovingSelection, gesture::BoxSelecting, gesture::DraggingExit,
                             gesture::CreatingItem, gesture::Resizing>;

/// The editor canvas's state between events.
struct MapInteraction {
    Gesture gesture = gesture::Idle{};
    Modifiers modifiers{};
};

/// The plain view canvas's state between events.
struct PlainCanvasState {
    struct Press {
        element::Vector translation;
        element::Point cursor;
    };
    std::optional<Press> panning;
    Modifiers modifiers{};
};

using EditorAction = canvas::Action<view::MapEditorMessage>;
using PlainAction = canvas::Action<view::PlainMapMessage>;

/// The map point under `cursor` (same frame as `bounds`).
[[nodiscard]] element::Point map_point(element::Point cursor, const element::Rectangle& bounds,
                                       float zoom, element::Vector translation);

/// The room of the shown level whose hit square (half size 0.25) holds `point`.
[[nodiscard]] std::optional<std::pair<view::RoomNumber, element::Point>>
map_view_room_at(const view::MapEditorViewState& state, element::Point point);
/// The topmost item under `point`: a room, else the last label, else the last shape.
[[nodiscard]] std::optional<MapItem> map_view_item_at(const view::MapEditorViewState& state,
                                                      element::Point point);
struct HandleHit {
    MapItem item;
    ResizeHandle handle;
    element::Rectangle box;
};
/// The resize handle of the one selected label or shape under `point`.
[[nodiscard]] std::optional<HandleHit> map_view_handle_at(const view::MapEditorViewState& state,
                                                          element::Point point);

/// The exit's direction and its reverse for a drag from `source` to `end` (y grows south).
[[nodiscard]] std::pair<view::Direction, view::Direction> exit_directions(element::Point source,
                                                                          element::Point end);

/// Wheel zoom by `amount` notches (10 % each), keeping the map point under `cursor` fixed.
[[nodiscard]] EditorAction map_editor_wheel_zoom(const view::MapEditorViewState& state,
                                                 float amount, element::Point cursor,
                                                 const element::Rectangle& bounds);
[[nodiscard]] PlainAction plain_map_wheel_zoom(const view::PlainMapViewState& state, float amount,
                                               element::Point cursor,
                                               const element::Rectangle& bounds);

EditorAction map_editor_canvas_update(MapInteraction& interaction,
                                      const view::MapEditorViewState& state,
                                      const canvas::Event& event, const element::Rectangle& bounds,
                                      std::optional<element::Point> cursor);
[[nodiscard]] CursorShape map_editor_cursor(const view::MapEditorViewState& state,
                                            const MapInteraction& interaction,
                                            const element::Rectangle& bounds,
                                            std::optional<element::Point> cursor);
PlainAction plain_map_canvas_update(PlainCanvasState& canvas_state,
                                    const view::PlainMapViewState& state,
                                    const canvas::Event& event, const element::Rectangle& bounds,
                                    std::optional<element::Point> cursor);

} // namespace tarvex_mapview::input
