#pragma once

#include "element/element.hpp"
#include "looks/map_editor_look.hpp"
#include "windows/map_editor/dialogs/move_to_folder/state.hpp"
#include "windows/map_editor/message.hpp"

namespace tarvex_ui::windows::map_editor::dialogs {

/// "Loose maps" and a button a folder; the one the map is in is marked and cannot be chosen.
[[nodiscard]] tarvex_toolkit::element::Element<Message> move_body(const MoveToFolderDialog& dialog,
                                                                  const looks::MapEditorLook& look);

} // namespace tarvex_ui::windows::map_editor::dialogs
