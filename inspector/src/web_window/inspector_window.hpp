#pragma once

#include "program/find_front_end.hpp"

namespace tarvex_inspector::web_window {

/// The window's title.
constexpr const char* kWindowTitle = "tarvex \u2014 script inspector";
/// The window's size in logical pixels.
constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;

/// Starts Qt (given only `program_name`, never the program's arguments), opens one window whose
/// whole area is a web view showing `front_end.url`, and runs until the window is closed.
/// Returns the exit code: 0 once the window is closed, 1 after a failure, whose report went to
/// standard error: the window or the web view could not be made (Qt's own fatal message is the
/// cause), the engine's render process ended before the page had loaded, or the embedded front
/// end did not load. A template's page that fails shows as the engine shows it. Main thread
/// only, once per process.
[[nodiscard]] int run_inspector_window(const char* program_name,
                                       const program::FoundFrontEnd& front_end);

} // namespace tarvex_inspector::web_window
