#pragma once

#include "error/error.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The file rules of a server's package lock, shared by its parameter values file: each is read
// whole and written whole through a temporary file, and its messages name the file. The caller
// holds the file's path lock around a read and the write that follows it.

namespace tarvex_records::script_packages {

/// The file's text, or nothing when it does not exist. Fails with "Failed to read <path>" and
/// the OS error (or the first byte that is not UTF-8) as cause.
[[nodiscard]] tarvex_platform::Result<std::optional<std::string>>
read_package_file(const std::filesystem::path& file);

/// Creates `folder` when needed and replaces `file` in it with `text`. Fails with "Failed to
/// create server dir <folder>" or "Failed to write <path>", the OS error as cause.
[[nodiscard]] tarvex_platform::Result<void> write_package_file(const std::filesystem::path& folder,
                                                               const std::filesystem::path& file,
                                                               std::string_view text);

/// Whether text found in a package file would load.
using PackageFileLoads = bool (*)(std::string_view text);

/// As `write_package_file`, after keeping aside a file there that cannot be read or would not
/// load (renamed "<name>.invalid-<UTC time>", with a warning in the log), so a save never
/// destroys what the user had. A failed keep-aside fails with "Failed to write <path>".
[[nodiscard]] tarvex_platform::Result<void>
replace_package_file(const std::filesystem::path& folder, const std::filesystem::path& file,
                     std::string_view text, PackageFileLoads loads);

} // namespace tarvex_records::script_packages
