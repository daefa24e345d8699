#pragma once

#include "element/element.hpp"
#include "looks/map_editor_look.hpp"
#include "windows/map_editor/dialogs/new_area/state.hpp"
#include "windows/map_editor/message.hpp"

namespace tarvex_ui::windows::map_editor::dialogs {

/// "Name the new area", the name and Create, enabled once the name has more than white space.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
new_area_body(const NewAreaDialog& dialog, const looks::MapEditorLook& look);

} // namespace tarvex_ui::windows::map_editor::dialogs
