#pragma once

#include "error/error.hpp"

#include <chrono>

namespace tarvex_app::entry {

/// Runs the application's windows on this thread until the last main window closes or the
/// desktop session ends. Fails when no display can be used.
[[nodiscard]] tarvex_platform::Result<void> run_gui();

/// Tells every live session to close and waits for the session runtime threads, the most
/// recently started first, for at most `deadline`; false when some were still running.
bool close_sessions_and_join(std::chrono::milliseconds deadline);

} // namespace tarvex_app::entry
