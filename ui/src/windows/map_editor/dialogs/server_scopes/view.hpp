#pragma once

#include "element/element.hpp"
#include "looks/map_editor_look.hpp"
#include "windows/map_editor/dialogs/server_scopes/state.hpp"
#include "windows/map_editor/message.hpp"

namespace tarvex_ui::windows::map_editor::dialogs {

/// The body of the servers dialog: a box a server, each change taking effect at once.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
server_scopes_body(const ServerScopesDialog& dialog, const looks::MapEditorLook& look);

} // namespace tarvex_ui::windows::map_editor::dialogs
