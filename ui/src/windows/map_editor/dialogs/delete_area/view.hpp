#pragma once

#include "element/element.hpp"
#include "looks/map_editor_look.hpp"
#include "windows/map_editor/dialogs/delete_area/state.hpp"
#include "windows/map_editor/message.hpp"

namespace tarvex_ui::windows::map_editor::dialogs {

/// The question, with the map's room count, and that it cannot be undone.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
delete_area_body(const DeleteAreaDialog& dialog, const looks::MapEditorLook& look);

} // namespace tarvex_ui::windows::map_editor::dialogs
