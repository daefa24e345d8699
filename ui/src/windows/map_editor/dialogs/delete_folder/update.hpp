#pragma once

#include "windows/map_editor/update.hpp"

// The question before a folder is deleted, in the area list's update.
namespace tarvex_ui::windows::map_editor::dialogs {

void request_delete_atlas(State& state, const AtlasId& atlas);
/// The folder leaves the list at once; its maps become loose maps in storage.
[[nodiscard]] Update confirm_delete_atlas(State& state);

} // namespace tarvex_ui::windows::map_editor::dialogs
