#pragma once

#include <span>
#include <string>

namespace tarvex_app::entry {

/// The program: names the main thread, applies the command-line overrides, sets up logging,
/// starts the script engine's platform, and gives the process exit code. Must run on the main
/// thread before any other thread starts. `arguments` excludes the program name.
[[nodiscard]] int run(std::span<const std::string> arguments);

/// Names the calling thread "main" in the program's records (the fatal-error line), while the
/// system goes on showing the program's own name for it, so `ps`, `top` and `pgrep` find the
/// program by name.
void name_main_thread();

/// Starts the one TypeScript tooling every session's scripts share; without it sessions still
/// run their JavaScript modules and refuse TypeScript ones. Failures are logged.
void start_script_tooling();
/// Lets the sessions' TypeScript tooling go.
void stop_script_tooling();

} // namespace tarvex_app::entry
