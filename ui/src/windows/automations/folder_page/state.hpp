#pragma once

namespace tarvex_ui::windows::automations::folder_page {

/// What the folder page keeps beside the open folder, which is the window's page on show.
struct FolderPageState {
    /// Whether the delete confirmation is open; leaving the page closes it.
    bool delete_confirm = false;
};

} // namespace tarvex_ui::windows::automations::folder_page
