#pragma once

#include "error/error.hpp"

#include <filesystem>
#include <string_view>

namespace tarvex_records::server_config {

/// Whether `name` belongs to one of the program's own home-level folders
/// (`tarvex_records::record_files::kProgramHomeFolders`), so that no server may take it. Compared
/// ignoring ASCII letter case, as some file systems do.
[[nodiscard]] bool is_reserved_server_name(std::string_view name);

/// The folder of the server `name` below `home`. The name must be one plain path component
/// (the safe join's rules) and not reserved (`is_reserved_server_name`); otherwise fails with
/// "Invalid server name <quoted name>" and the reason as the cause. Touches no file.
[[nodiscard]] tarvex_platform::Result<std::filesystem::path>
server_dir(const std::filesystem::path& home, std::string_view name);

} // namespace tarvex_records::server_config
