/*
 * Looks a map up in a snapshot and returns it only when the user has enough rights over it: owner
 * or admin for managed_area, owner alone for own_area.
 */
#include "windows/map_editor/area_list/managed_areas.hpp"

namespace tarvex_ui::windows::map_editor::area_list {

const tarvex_maps::model::AreaIndex* managed_area(const tarvex_maps::model::MapperSnapshot& now,
                                                  const AreaId& area) {
    const auto found = now.areas.find(area);
    if (found == now.areas.end()) return nullptr;
    const auto& access = found->second->access;
    // The raw pointer shares no ownership, so the snapshot's entry must outlive its use.
    return !access || access->is_owner || access->can_admin ? found->second.get() : nullptr;
}

const tarvex_maps::model::AreaIndex* own_area(const tarvex_maps::model::MapperSnapshot& now,
                                              const AreaId& area) {
    const auto found = now.areas.find(area);
    if (found == now.areas.end()) return nullptr;
    const auto& access = found->second->access;
    return !access || access->is_owner ? found->second.get() : nullptr;
}

} // namespace tarvex_ui::windows::map_editor::area_list
