#pragma once

#include "element/color.hpp"

namespace tarvex_toolkit::window {

/// Colours a window paints under its content, and gives text by default.
struct WindowStyle {
    element::Color background = element::Color::from_hex(0x161616);
    element::Color text = element::Color::from_hex(0xe8e8e8);
    bool operator==(const WindowStyle&) const = default;
};

} // namespace tarvex_toolkit::window
