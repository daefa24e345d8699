#pragma once

#include "error/error.hpp"

#include <filesystem>
#include <optional>
#include <string_view>

namespace tarvex_platform::known_folders {

/// The current user's Documents folder, which need not exist yet. On Windows the shell's
/// known folder; elsewhere the XDG user directory (`XDG_DOCUMENTS_DIR` in `user-dirs.dirs`
/// under `$XDG_CONFIG_HOME` or `~/.config`), else `$HOME/Documents`.
/// Fails with "Failed to get user document directory" when there is no such folder (on Linux,
/// when HOME is unset or empty).
[[nodiscard]] Result<std::filesystem::path> documents_dir();

/// The Documents folder that the text of a `user-dirs.dirs` file names, with "$HOME" read as
/// `home`. Nothing when the text does not name one, or names it in a form the file format does
/// not allow (only "$HOME/…" and absolute paths, in double quotes, are). A later line wins.
[[nodiscard]] std::optional<std::filesystem::path>
xdg_documents_dir(std::string_view user_dirs, const std::filesystem::path& home);

} // namespace tarvex_platform::known_folders
