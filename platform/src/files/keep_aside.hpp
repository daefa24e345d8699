#pragma once

#include "error/error.hpp"

#include <chrono>
#include <filesystem>

namespace tarvex_platform::files {

/// Moves a file (or folder) that could not be read or parsed out of the way, so saving
/// defaults over it never destroys what the user had. The new name, in the same folder, is
/// "<name>.invalid-<UTC time as YYYYMMDDTHHMMSSZ>", with "-2", "-3"... appended when that is
/// taken; an existing file is never replaced. Returns the new path.
///
/// Fails with "rename <old> -> <new>" and the OS error, a missing `file` included.
[[nodiscard]] Result<std::filesystem::path> keep_aside(const std::filesystem::path& file);

/// As above, with the time given instead of read from the clock.
[[nodiscard]] Result<std::filesystem::path> keep_aside(const std::filesystem::path& file,
                                                       std::chrono::system_clock::time_point now);

} // namespace tarvex_platform::files
