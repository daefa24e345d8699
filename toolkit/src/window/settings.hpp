#pragma once

#include "element/geometry.hpp"

#include <optional>

namespace tarvex_toolkit::window {

/// Who draws the frame: the desktop, or the window's own view (title bar, grips).
enum class Decorations { System, None };

enum class ResizeDirection { North, South, East, West, NorthEast, NorthWest, SouthEast, SouthWest };

struct Settings {
    element::Size size{1024, 768};
    std::optional<element::Size> min_size{};
    std::optional<element::Size> max_size{};
    /// Absent: the desktop places the window.
    std::optional<element::Point> position{};
    Decorations decorations = Decorations::System;
    bool visible = true;
    bool resizable = true;
    bool closable = true;
    bool minimizable = true;
    bool maximized = false;
    bool fullscreen = false;
    bool transparent = false;
    /// The window closes itself when the user asks, then reports closed; otherwise only the
    /// close request is reported and the application decides.
    bool close_on_request = true;
    bool operator==(const Settings&) const = default;
};

} // namespace tarvex_toolkit::window
