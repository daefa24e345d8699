#pragma once

#include "windows/map_editor/area_list/message.hpp"
#include "windows/map_editor/update.hpp"

// The folders a map may move into, in the area list's update.
namespace tarvex_ui::windows::map_editor::dialogs {

/// The folders of the map's own tier (a cloud map moves only between cloud folders, a local
/// one between local folders), by name; only for the user's own maps.
void open_move_area(State& state, const AreaId& area);
/// The dialog closes; an own map moves by a task.
[[nodiscard]] Update move_area(State& state, const area_list::MoveArea& moved);

} // namespace tarvex_ui::windows::map_editor::dialogs
