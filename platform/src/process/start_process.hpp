#pragma once

#include "error/error.hpp"

#include <filesystem>
#include <span>
#include <string>

namespace tarvex_platform::process {

/// Starts `program` (an absolute path: nothing is looked up on PATH and no shell is involved)
/// with `arguments`, each passed as one argument whatever it holds, and lets it run on its own:
/// nobody waits for it and it outlives us. It inherits our environment; on Linux it gets a
/// session of its own and default signal handling; on Windows it gets no console window.
/// Fails, naming the program, when it cannot be started (missing, not executable).
[[nodiscard]] Result<void> start_detached_process(const std::filesystem::path& program,
                                                  std::span<const std::string> arguments);

} // namespace tarvex_platform::process
