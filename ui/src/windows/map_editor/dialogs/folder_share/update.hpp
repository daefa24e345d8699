#pragma once

#include "windows/map_editor/update.hpp"

// The share of a whole folder with friends: who gets it, with which rights and servers, and
// the grants that exist, each to revoke.
namespace tarvex_ui::windows::map_editor::dialogs {

/// Replaces the open dialog by the folder's share dialog and loads the friends and the
/// grants the user gave.
[[nodiscard]] Update open_folder_share_dialog(State& state, const AtlasId& folder);
/// Dropped unless the folder share dialog is open.
[[nodiscard]] Update folder_share_dialog_update(State& state, FolderShareMessage message);

} // namespace tarvex_ui::windows::map_editor::dialogs
