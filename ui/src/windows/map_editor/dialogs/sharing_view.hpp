#pragma once

#include "element/element.hpp"
#include "looks/map_editor_look.hpp"
#include "windows/map_editor/dialogs/sharing_state.hpp"
#include "windows/map_editor/message.hpp"

namespace tarvex_ui::windows::map_editor::dialogs {

/// The transfer dialog's body: what a transfer means, the friend to give it to, "Send offer";
/// once sent, only the sentence that says so.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
transfer_body(const TransferDialog& dialog, const looks::MapEditorLook& look);

/// The folder share dialog's body: recipients, permissions, servers, the last results, who
/// has access (each with Revoke), and the footer.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
folder_share_body(const FolderShareDialog& dialog, const looks::MapEditorLook& look);

/// "edit", "re-share", "copy", "secrets" and "admin" as the grant allows, joined by " · ";
/// "view" for none.
[[nodiscard]] std::string grant_flags_text(const tarvex_cloud::shares::records::ShareGrant& grant);

} // namespace tarvex_ui::windows::map_editor::dialogs
