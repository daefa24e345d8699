#pragma once

#include "element/element.hpp"
#include "looks/map_editor_look.hpp"
#include "windows/map_editor/dialogs/transfer/state.hpp"
#include "windows/map_editor/message.hpp"

namespace tarvex_ui::windows::map_editor::dialogs {

/// The transfer dialog's body: what a transfer means, the friend to give it to, "Send offer";
/// once sent, only the sentence that says so.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
transfer_body(const TransferDialog& dialog, const looks::MapEditorLook& look);

} // namespace tarvex_ui::windows::map_editor::dialogs
