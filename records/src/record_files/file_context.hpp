#pragma once

#include "error/error.hpp"

#include <filesystem>

namespace tarvex_records::record_files {

/// The result of writing the file at `path`, its failure worded "write <path>".
[[nodiscard]] tarvex_platform::Result<void> context_write_path(tarvex_platform::Result<void> result,
                                                               const std::filesystem::path& path);

/// The result of creating the folder at `path`, its failure worded "create <path>".
[[nodiscard]] tarvex_platform::Result<void>
context_create_path(tarvex_platform::Result<void> result, const std::filesystem::path& path);

/// The result of writing `tsconfig.json` into `folder`, its failure worded
/// "write <folder>/tsconfig.json".
[[nodiscard]] tarvex_platform::Result<void>
context_write_tsconfig(tarvex_platform::Result<void> result, const std::filesystem::path& folder);

} // namespace tarvex_records::record_files
