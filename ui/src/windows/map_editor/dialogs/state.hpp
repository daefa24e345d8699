#pragma once

#include "windows/map_editor/dialogs/area_share/state.hpp"
#include "windows/map_editor/dialogs/copy_map/state.hpp"
#include "windows/map_editor/dialogs/delete_area/state.hpp"
#include "windows/map_editor/dialogs/delete_folder/state.hpp"
#include "windows/map_editor/dialogs/folder_share/state.hpp"
#include "windows/map_editor/dialogs/move_to_folder/state.hpp"
#include "windows/map_editor/dialogs/new_area/state.hpp"
#include "windows/map_editor/dialogs/new_folder/state.hpp"
#include "windows/map_editor/dialogs/secrets/state.hpp"
#include "windows/map_editor/dialogs/server_scopes/state.hpp"
#include "windows/map_editor/dialogs/transfer/state.hpp"

#include <variant>

// Each dialog keeps its state in its own folder; the editor holds at most one of them.
namespace tarvex_ui::windows::map_editor::dialogs {

/// The one dialog a map editor shows over its frame.
using MapEditorModal =
    std::variant<ServerScopesDialog, DeleteAreaDialog, NewAreaDialog, NewFolderDialog,
                 DeleteFolderDialog, MoveToFolderDialog, TransferDialog, FolderShareDialog,
                 CopyMapDialog, SecretsDialog, AreaShareDialog>;

} // namespace tarvex_ui::windows::map_editor::dialogs
