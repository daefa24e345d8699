#pragma once

#include "element/geometry.hpp"
#include "keyboard/key.hpp"

#include <optional>
#include <string>
#include <variant>

namespace tarvex_toolkit::event {

struct KeyPressed {
    keyboard::Key key{};
    /// The key's place on the keyboard as a W3C code ("KeyA", "Digit1"), empty if unknown.
    std::string physical{};
    keyboard::Modifiers modifiers{};
    /// What the press types, if anything.
    std::string text{};
    bool repeat = false;
};
struct KeyReleased {
    keyboard::Key key{};
    std::string physical{};
    keyboard::Modifiers modifiers{};
};
struct ModifiersChanged {
    keyboard::Modifiers modifiers{};
};

struct WindowOpened {
    element::Size size{};
    std::optional<element::Point> position{}; ///< unknown on some desktops
};
struct WindowClosed {};
/// The user asked to close; windows that close themselves on request report `WindowClosed`
/// right after.
struct CloseRequested {};
struct WindowResized {
    element::Size size{};
};
struct WindowRescaled {
    float scale_factor = 1;
};
struct WindowFocused {};
struct WindowUnfocused {};
struct WindowMoved {
    std::optional<element::Point> position{};
};
/// The pointer moved, in logical pixels relative to the window; also reported outside the
/// window while a button is held.
struct CursorMoved {
    element::Point position{};
};
struct CursorLeft {};

using Event = std::variant<KeyPressed, KeyReleased, ModifiersChanged, WindowOpened, WindowClosed,
                           CloseRequested, WindowResized, WindowRescaled, WindowFocused,
                           WindowUnfocused, WindowMoved, CursorMoved, CursorLeft>;

/// Whether a widget used the event (a text input typing a key) before listeners saw it.
enum class Status { Ignored, Captured };

} // namespace tarvex_toolkit::event
