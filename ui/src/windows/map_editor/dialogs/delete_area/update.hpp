#pragma once

#include "windows/map_editor/update.hpp"

// The question before a map is deleted, in the area list's update.
namespace tarvex_ui::windows::map_editor::dialogs {

/// Asks about an own or administered map; nothing for others' maps.
void request_delete_area(State& state, const AreaId& area);
/// The asked map is deleted by a task; the dialog closes either way.
[[nodiscard]] Update confirm_delete_area(State& state);

} // namespace tarvex_ui::windows::map_editor::dialogs
