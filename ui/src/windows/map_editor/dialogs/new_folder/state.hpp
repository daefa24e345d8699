#pragma once

#include <optional>
#include <string>

namespace tarvex_ui::windows::map_editor::dialogs {

/// The name of a new folder and where it is kept.
struct NewFolderDialog {
    std::string name{};
    std::optional<std::string> error{};
    /// On this device only; always so for a user who is not signed in.
    bool save_local = true;
    /// The user was signed in when the dialog opened: the cloud may keep the folder.
    bool cloud_available = false;
};

} // namespace tarvex_ui::windows::map_editor::dialogs
