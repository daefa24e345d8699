/*
 * Opens the dialog that offers folders for a map, and starts the move once one is picked. Opening
 * checks that the map is the user's own and gathers the fitting folders; moving checks ownership
 * again, as the snapshot may have changed while the dialog was open.
 */
#include "windows/map_editor/dialogs/move_to_folder/update.hpp"

#include "mapper/mapper.hpp"
#include "script_packages/package_names.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/area_list/area_list_groups.hpp"
#include "windows/map_editor/area_list/managed_areas.hpp"
#include "windows/map_editor/area_list/tasks.hpp"

#include <algorithm>
#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {

void open_move_area(State& state, const AreaId& area) {
    const auto& snapshot = editor_snapshot(state);
    if (!editor_maps(state) || !snapshot) return;
    const auto* owned = area_list::own_area(*snapshot, area);
    if (owned == nullptr) return;
    using area_list::Membership;
    const bool cloud = editor_stores(state).cloud_areas.contains(area);
    // Cloud maps take the folders whose ids are in `cloud_atlas_ids`, local maps those that are
    // not.
    auto folders = area_list::collect_folders_by_membership(
        state.area_list.folders, state.area_list.cloud_atlas_ids,
        cloud ? Membership::Inside : Membership::Outside);
    // Compared in lowercase, so "beta" comes between "Alpha" and "Gamma" and not after both. Names
    // that differ only in case keep their order.
    std::ranges::stable_sort(folders, [](const auto& a, const auto& b) {
        return tarvex_records::script_packages::to_unicode_lowercase(a.second) <
               tarvex_records::script_packages::to_unicode_lowercase(b.second);
    });
    state.dialog = MoveToFolderDialog{.area_name = owned->name,
                                      .folders = std::move(folders),
                                      .area_id = area,
                                      .current_folder = owned->atlas_id};
}

Update move_area(State& state, const area_list::MoveArea& moved) {
    // Closed before the checks, so the dialog goes away even when no move follows.
    state.dialog.reset();
    const auto& snapshot = editor_snapshot(state);
    if (!state.maps || !snapshot || area_list::own_area(*snapshot, moved.area) == nullptr) {
        return {};
    }
    return {.task = area_list::write_areas(
                state.maps, area_list::area_write::Move{.area = moved.area, .atlas = moved.atlas}),
            .request = {}};
}

} // namespace tarvex_ui::windows::map_editor::dialogs
