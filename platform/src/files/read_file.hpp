#pragma once

#include "error/error.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_platform::files {

/// The whole file as UTF-8 text. Fails with "read <path>" and the cause: the OS error (a
/// missing file included) or the offset of the first byte that is not UTF-8.
[[nodiscard]] Result<std::string> read_text_file(const std::filesystem::path& file);

/// As `read_text_file`, except that a missing file (or folder on the way to it) gives nothing
/// instead of an error, for callers that fall back to defaults but must not hide other failures.
[[nodiscard]] Result<std::optional<std::string>>
read_text_file_if_exists(const std::filesystem::path& file);

/// The whole file, unchecked. Fails with "read <path>" and the OS error.
[[nodiscard]] Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& file);

/// The whole file, unchecked, or nothing when it does not exist.
[[nodiscard]] Result<std::optional<std::string>>
read_file_bytes_if_exists(const std::filesystem::path& file);

} // namespace tarvex_platform::files
