#pragma once

#include "element/element.hpp"
#include "looks/map_editor_look.hpp"
#include "windows/map_editor/dialogs/folder_share/state.hpp"
#include "windows/map_editor/message.hpp"

namespace tarvex_ui::windows::map_editor::dialogs {

/// The folder share dialog's body: recipients, permissions, servers, the last results, who
/// has access (each with Revoke), and the footer.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
folder_share_body(const FolderShareDialog& dialog, const looks::MapEditorLook& look);

} // namespace tarvex_ui::windows::map_editor::dialogs
