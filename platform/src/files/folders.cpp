#include "files/folders.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <system_error>

namespace tarvex_platform::files {
namespace {

Error failure(std::string_view action, const std::filesystem::path& path, std::error_code error) {
    return Error(fmt::format("{} {}", action, path.string()), os_error(error));
}

EntryKind kind_of(const std::filesystem::directory_entry& entry) {
    std::error_code error;
    const std::filesystem::file_status status = entry.symlink_status(error);
    if (error) return EntryKind::Other;
    if (std::filesystem::is_symlink(status)) return EntryKind::Symlink;
    if (std::filesystem::is_directory(status)) return EntryKind::Folder;
    if (std::filesystem::is_regular_file(status)) return EntryKind::File;
    return EntryKind::Other;
}

} // namespace

Result<void> create_dirs(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return std::unexpected(failure("create", folder, error));
    return {};
}

Result<void> remove_tree(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) return std::unexpected(failure("remove", path, error));
    return {};
}

Result<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    std::vector<FolderEntry> entries;
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        entries.push_back({it->path(), kind_of(*it)});
    }
    if (error) return std::unexpected(failure("read", folder, error));
    std::ranges::sort(entries, {},
                      [](const FolderEntry& entry) { return entry.path.filename().native(); });
    return entries;
}

} // namespace tarvex_platform::files
