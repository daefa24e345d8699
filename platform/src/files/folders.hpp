#pragma once

#include "error/error.hpp"

#include <filesystem>
#include <vector>

namespace tarvex_platform::files {

/// What a folder entry is, seen without following symbolic links.
enum class EntryKind { File, Folder, Symlink, Other };

struct FolderEntry {
    std::filesystem::path path; // the folder joined with the entry's name
    EntryKind kind;
};

/// Creates `folder` and any missing parents; an existing folder is fine. Fails with
/// "create <folder>" and the OS error, for example when a file is in the way.
[[nodiscard]] Result<void> create_dirs(const std::filesystem::path& folder);

/// Removes `path` and, if it is a folder, everything in it; a missing path is fine. Symbolic
/// links are removed, never followed. Fails with "remove <path>" and the OS error.
[[nodiscard]] Result<void> remove_tree(const std::filesystem::path& path);

/// The entries of `folder`, sorted by name byte by byte so the order is the same everywhere.
/// Fails with "read <folder>" and the OS error.
[[nodiscard]] Result<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder);

} // namespace tarvex_platform::files
