#pragma once

#include "event/event.hpp"

class QKeyEvent;

namespace tarvex_toolkit::keyboard {

/// The W3C-style key, physical code and modifiers of a Qt key event.
event::KeyPressed key_pressed_from(const QKeyEvent& event);
event::KeyReleased key_released_from(const QKeyEvent& event);
Modifiers modifiers_from(int qt_modifiers);

/// The W3C code ("KeyA", "ArrowUp") of a Linux evdev key code; empty when unknown.
std::string physical_code_from_evdev(unsigned code);

} // namespace tarvex_toolkit::keyboard
