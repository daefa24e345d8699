#pragma once

#include "windows/automations/files/file_change.hpp"

#include <string>
#include <variant>

// The folder page: its path field, creating and renaming, deleting.

namespace tarvex_ui::windows::automations {

using files::FolderDeleteMode;

struct FolderNameChanged {
    std::string text;
};
struct CreateFolder {};
struct AskDeleteFolder {};
struct CancelDeleteFolder {};
struct DeleteFolder {
    FolderDeleteMode mode = FolderDeleteMode::MoveToParent;
};

namespace folder_page {
using Message = std::variant<FolderNameChanged, CreateFolder, AskDeleteFolder, CancelDeleteFolder,
                             DeleteFolder>;
} // namespace folder_page

} // namespace tarvex_ui::windows::automations
