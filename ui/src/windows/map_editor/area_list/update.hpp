#pragma once

#include "windows/map_editor/area_list/message.hpp"
#include "windows/map_editor/update.hpp"

// The area list's arms of the editor's update: the shown map and the maps switched on,
// collapsing, the server layout, renaming and deleting maps, and the folder listing.
namespace tarvex_ui::windows::map_editor::area_list {

/// The area list's and its folders' messages (`folders.hpp` has the folders' arms, the
/// dialogs the list opens their own updates in `dialogs/`).
[[nodiscard]] Update area_list_update(State& state, AreaListMessage message);

void toggle_group(State& state, const AreaListSectionKey& key);
void start_rename_area(State& state, const AreaId& area);
void rename_area_input_changed(State& state, std::string text);
/// The trimmed name of an own or administered map goes to the mapper by a task.
[[nodiscard]] Update commit_rename_area(State& state);
/// The maps after a write show; a refused one says why in the editor, a deletion shows the
/// default map, a switch tells the application the maps switched off.
[[nodiscard]] Update areas_written(State& state, AreasWritten done);
/// The listed folders replace the window's; an owned folder the user had not seen yet is
/// marked seen through the application.
[[nodiscard]] Update atlas_list_loaded(State& state, AtlasListLoaded loaded);

/// The received grants replace the window's index of who shared what, the area list its
/// family tokens; a failed fetch keeps the last and is logged.
void area_list_loaded(State& state, AreaListLoaded loaded);

} // namespace tarvex_ui::windows::map_editor::area_list
