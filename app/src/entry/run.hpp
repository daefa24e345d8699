#pragma once

#include <span>
#include <string>

namespace tarvex_app::entry {

/// The program: names the main thread, applies the command-line overrides, sets up logging,
/// starts the script engine's platform, and gives the process exit code. Must run on the main
/// thread before any other thread starts. `arguments` excludes the program name.
[[nodiscard]] int run(std::span<const std::string> arguments);

} // namespace tarvex_app::entry
