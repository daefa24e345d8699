#pragma once

#include "element/element.hpp"
#include "looks/map_editor_look.hpp"
#include "windows/map_editor/dialogs/new_folder/state.hpp"
#include "windows/map_editor/message.hpp"

namespace tarvex_ui::windows::map_editor::dialogs {

/// The folder's name, where it is kept (the cloud or this device, for a user signed in) and
/// Create.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
new_folder_body(const NewFolderDialog& dialog, const looks::MapEditorLook& look);

} // namespace tarvex_ui::windows::map_editor::dialogs
