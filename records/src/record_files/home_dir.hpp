#pragma once

#include "error/error.hpp"

#include <filesystem>
#include <optional>

namespace tarvex_records::record_files {

/// The folder below which every persisted file lives: the override when one was set, else
/// "tarvex" in the user's Documents folder. Created with any missing parents on every call
/// (nothing is cached), so it exists when the call returns. Safe from any thread.
/// Fails with "Failed to get user document directory", or with "Failed to create tarvex
/// directory at <path>" and the operating-system error as the cause.
[[nodiscard]] tarvex_platform::Result<std::filesystem::path> tarvex_home_dir();

/// Makes `path` the home folder for the rest of the process. Only the first call counts; a
/// later one logs a warning and changes nothing. Called by the program entry before any other
/// thread starts.
void set_home_dir_override(std::filesystem::path path);

/// The home folder a caller holds (the one the program found at start, or a test's), or the
/// error "no home folder" when it holds none. Never looks the folder up itself.
[[nodiscard]] tarvex_platform::Result<std::filesystem::path>
held_home(const std::optional<std::filesystem::path>& home);

} // namespace tarvex_records::record_files
