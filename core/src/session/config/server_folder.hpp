#pragma once

#include "error/error.hpp"

#include <array>
#include <filesystem>
#include <string_view>

namespace tarvex_core::session::config {

/// Folders of the home folder that are not servers, so no server may take their names: the
/// package cache and the local map store. Compared ignoring ASCII letter case, as some file
/// systems do.
inline constexpr std::array<std::string_view, 3> kReservedServerNames = {"cache", "areas",
                                                                         "atlases"};

/// The folder of the server `name` below `home`. The name must be one plain path component
/// (the safe join's rules) and not one of `kReservedServerNames`; otherwise fails with
/// "Invalid server name <quoted name>" and the reason as the cause. Touches no file.
[[nodiscard]] tarvex_platform::Result<std::filesystem::path>
server_dir(const std::filesystem::path& home, std::string_view name);

} // namespace tarvex_core::session::config
