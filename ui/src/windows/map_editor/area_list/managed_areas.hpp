#pragma once

#include "model/mapper_snapshot.hpp"
#include "windows/map_editor/area_list/area_list_records.hpp"

// Which maps the area list may change: the update asks of the maps it shows, the write asks
// again of the maps as they are when it is made.
namespace tarvex_ui::windows::map_editor::area_list {

/// A map the user may rename or delete: the user's own (no access record, or one that says
/// so), or one the user administers; null for others' maps and maps not in `now`.
[[nodiscard]] const tarvex_maps::model::AreaIndex*
managed_area(const tarvex_maps::model::MapperSnapshot& now, const AreaId& area);

/// The user's own map in `now` (no access record, or one that says so): the one a folder move
/// may take; null otherwise.
[[nodiscard]] const tarvex_maps::model::AreaIndex*
own_area(const tarvex_maps::model::MapperSnapshot& now, const AreaId& area);

} // namespace tarvex_ui::windows::map_editor::area_list
