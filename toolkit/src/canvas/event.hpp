#pragma once

#include "element/geometry.hpp"
#include "keyboard/key.hpp"

#include <chrono>
#include <string>
#include <variant>

namespace tarvex_toolkit::canvas {

enum class MouseButton { Left, Right, Middle, Other };

struct ButtonPressed {
    MouseButton button = MouseButton::Left;
};
struct ButtonReleased {
    MouseButton button = MouseButton::Left;
};
struct CursorMoved {
    element::Point position; ///< relative to the canvas
};
struct WheelScrolled {
    /// Lines, or pixels when the device reports them.
    bool in_pixels = false;
    float x = 0;
    float y = 0;
};
struct CursorEntered {};
struct CursorLeft {};
/// Keys reach a canvas although it never holds the focus: every key of its window.
struct KeyPressed {
    keyboard::Key key;
    keyboard::Modifiers modifiers;
    /// The key's W3C code ("KeyA"), empty if unknown.
    std::string physical{};
};
struct KeyReleased {
    keyboard::Key key;
    keyboard::Modifiers modifiers;
};
struct ModifiersChanged {
    keyboard::Modifiers modifiers;
};
/// The display's next frame, delivered only to a program whose last answer asked for it.
struct FrameTick {
    std::chrono::steady_clock::time_point now;
};

using Event = std::variant<ButtonPressed, ButtonReleased, CursorMoved, WheelScrolled, CursorEntered,
                           CursorLeft, KeyPressed, KeyReleased, ModifiersChanged, FrameTick>;

} // namespace tarvex_toolkit::canvas
