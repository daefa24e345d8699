#pragma once

#include "error/error.hpp"
#include "server_config/package_tree.hpp"
#include "windows/automations/folder_tree/folder_tree.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_ui::windows::automations::folder_tree {

using tarvex_records::server_config::PackageTree;

/// The load errors of one read, in the order they arose; shared by the message and the page
/// that lists them.
using LoadErrors = std::shared_ptr<const std::vector<std::string>>;

/// What one read of a server's automation files gives the window.
struct LoadedAutomations {
    LoadErrors errors = std::make_shared<const std::vector<std::string>>();
    FolderTree tree;
    /// The folder switches of `packages.json`.
    PackageTree switches;
    /// Why `packages.json` could not be read; its folders are then not shown and no folder
    /// operation writes it.
    std::optional<std::string> switches_error;
};

/// The files as read, each a map or the reason it could not be.
struct AutomationFiles {
    tarvex_platform::Result<tarvex_records::automations::Aliases> aliases;
    tarvex_platform::Result<tarvex_records::automations::Hotkeys> hotkeys;
    tarvex_platform::Result<tarvex_records::automations::Triggers> triggers;
    tarvex_platform::Result<PackageTree> switches;
};

/// Places every alias, then hotkey, then trigger under its folder path, then makes sure every
/// folder `packages.json` records is there (a recorded path running into an item is skipped).
/// A file that failed adds its one-line error and nothing else; an item whose path runs through
/// an item, or whose name its folder already holds, adds an error and is left out (the first
/// entry of a name stays), so nothing of it is ever written back in another shape.
[[nodiscard]] LoadedAutomations build_loaded_automations(AutomationFiles files);

/// Reads the server's three automation files and `packages.json` below `home`.
[[nodiscard]] AutomationFiles read_automation_files(const std::filesystem::path& home,
                                                    std::string_view server);

/// Adds every folder `switches` records to `tree` where nothing else holds its name; a folder
/// whose path runs through an item adds its error to `errors`.
void add_recorded_folders(FolderTree& tree, const PackageTree& switches,
                          std::vector<std::string>& errors);

} // namespace tarvex_ui::windows::automations::folder_tree
