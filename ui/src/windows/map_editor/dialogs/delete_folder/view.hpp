#pragma once

#include "element/element.hpp"
#include "looks/map_editor_look.hpp"
#include "windows/map_editor/dialogs/delete_folder/state.hpp"
#include "windows/map_editor/message.hpp"

namespace tarvex_ui::windows::map_editor::dialogs {

/// The question, with where the folder's maps go.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
delete_folder_body(const DeleteFolderDialog& dialog, const looks::MapEditorLook& look);

} // namespace tarvex_ui::windows::map_editor::dialogs
