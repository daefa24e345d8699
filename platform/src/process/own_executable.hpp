#pragma once

#include "error/error.hpp"

#include <filesystem>
#include <string_view>

namespace tarvex_platform::process {

/// The absolute path of the running program's executable, symbolic links resolved.
[[nodiscard]] Result<std::filesystem::path> own_executable_path();

/// The path of the program `name` in the folder of our own executable (".exe" added on
/// Windows). Only a plain file name is accepted, never a path, so the result cannot leave that
/// folder; nothing is looked up on PATH. Whether the file exists is left to whoever starts it.
[[nodiscard]] Result<std::filesystem::path> executable_beside_own(std::string_view name);

} // namespace tarvex_platform::process
