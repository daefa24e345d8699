#pragma once

namespace tarvex_toolkit::desktop {

/// Lines that one notch of the mouse wheel scrolls, as the desktop is set (3 where it says
/// nothing, and before the GUI application exists); at least 1. Call it on the GUI thread.
[[nodiscard]] int wheel_scroll_lines();

} // namespace tarvex_toolkit::desktop
