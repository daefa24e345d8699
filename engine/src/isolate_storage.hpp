#pragma once

#include "automations/isolate_token.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_engine {

inline constexpr std::string_view kIsolatesFolder = ".isolates";
inline constexpr std::string_view kIsolateStorageFolder = ".isolate-storage";

/// "<prefix>-<digest>": the joined owner and name cut to 80 characters and made safe for a
/// folder name, and 32 hex digits of the SHA-256 of the parts with zero bytes between them.
[[nodiscard]] std::string isolate_storage_key(std::string_view owner, std::string_view name);
/// The same over owner, name and version.
[[nodiscard]] std::string isolate_storage_key3(std::string_view owner, std::string_view name,
                                               std::string_view version);

/// The package's storage folder: ".isolate-storage" and the two-part key below the server folder.
[[nodiscard]] std::filesystem::path
package_isolate_storage_dir(const std::filesystem::path& server_folder, std::string_view owner,
                            std::string_view name);

/// One file-system grant made concrete: "$DATA" (alone, or followed by "/" or "\" and a
/// relative path) becomes the data folder or a path in it; an absolute path stays. Everything
/// else, and a "$DATA" path that would leave the folder, is dropped with a warning.
[[nodiscard]] std::optional<std::string>
expand_data_grant_path(const std::filesystem::path& data_dir, std::string_view entry);

/// While held, the isolate folders of the named package isolates count as live for every
/// session of the server. Process-wide; released when the last copy goes.
using LiveFoldersHold = std::shared_ptr<const void>;
[[nodiscard]] LiveFoldersHold
hold_live_isolate_folders(const std::filesystem::path& server_folder,
                          const std::vector<tarvex_records::automations::IsolateId>& live);

/// The runtime and storage keys that live isolates of any session of the server hold.
struct LiveFolderKeys {
    std::set<std::string> runtime_keys;
    std::set<std::string> storage_keys;
};
[[nodiscard]] LiveFolderKeys held_live_folder_keys(const std::filesystem::path& server_folder);

/// Removes the folders in `folder` that are neither links nor named in `keep`; files stay and
/// failures are ignored.
void remove_folders_except(const std::filesystem::path& folder, const std::set<std::string>& keep);

} // namespace tarvex_engine
