#pragma once

#include "error/error.hpp"

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace tarvex_testing {

/// Where a window is on its X11 display, in pixels.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/// The viewable (mapped) top-level windows of process `pid` on `display`, as decimal window
/// ids; empty while it shows none. Uses xdotool, which finds them by their _NET_WM_PID.
[[nodiscard]] tarvex_platform::Result<std::vector<std::string>>
visible_windows_of(const std::string& display, pid_t pid);

[[nodiscard]] tarvex_platform::Result<WindowGeometry> window_geometry(const std::string& display,
                                                                      const std::string& window);

/// The value of the window's property `name` as xprop prints it after "=", trimmed; fails
/// when the window has no such property.
[[nodiscard]] tarvex_platform::Result<std::string>
window_property(const std::string& display, const std::string& window, std::string_view name);

/// Whether a _MOTIF_WM_HINTS value, as xprop prints it ("0x2, 0x0, 0x0, 0x0, 0x0"), asks the
/// window manager for no decorations: the decorations flag set and no decoration chosen.
[[nodiscard]] bool motif_hints_say_undecorated(std::string_view hints);

/// Moves the pointer to (`x`, `y`) inside `window` and clicks the left button there.
[[nodiscard]] tarvex_platform::Result<void>
click_in_window(const std::string& display, const std::string& window, int x, int y);

/// Presses and releases each of `keys` (xdotool's key names: "Down", "Escape", "ctrl+a") in
/// turn, for the window under the pointer: Xvfb runs no window manager that moves the focus.
[[nodiscard]] tarvex_platform::Result<void> press_keys(const std::string& display,
                                                       const std::vector<std::string>& keys);

} // namespace tarvex_testing

namespace tarvex_testing {

/// Asks `window` on `display` to close the way a window manager does when its close box is
/// clicked: a WM_DELETE_WINDOW message (Xvfb runs no window manager to send one).
[[nodiscard]] tarvex_platform::Result<void> request_window_close(const std::string& display,
                                                                 const std::string& window);

} // namespace tarvex_testing
