/*
 * Asks before deleting a map, then starts the deletion once confirmed. The question keeps its own
 * copy of the name and room count, so its text holds even if the snapshot changes while it is
 * open.
 */
#include "windows/map_editor/dialogs/delete_area/update.hpp"

#include "view/editor_state.hpp"
#include "windows/map_editor/area_list/managed_areas.hpp"
#include "windows/map_editor/area_list/tasks.hpp"

#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {

void request_delete_area(State& state, const AreaId& area) {
    const auto& snapshot = editor_snapshot(state);
    if (!snapshot) return;
    const auto* managed = area_list::managed_area(*snapshot, area);
    if (managed == nullptr) return;
    state.dialog = DeleteAreaDialog{
        .area_name = managed->name, .room_count = managed->rooms.size(), .area_id = area};
}

Update confirm_delete_area(State& state) {
    // Taking the dialog out closes it whatever follows; `asked` points into this local, which must
    // outlive its last use below.
    auto dialog = std::exchange(state.dialog, std::nullopt);
    const auto* asked = dialog ? std::get_if<DeleteAreaDialog>(&*dialog) : nullptr;
    const auto& snapshot = editor_snapshot(state);
    if (asked == nullptr || !snapshot || !state.maps) return {};
    // The map may have left the snapshot since the question was asked; then nothing is written.
    if (area_list::managed_area(*snapshot, asked->area_id) == nullptr) return {};
    return {.task =
                area_list::write_areas(state.maps, area_list::area_write::Delete{asked->area_id}),
            .request = {}};
}

} // namespace tarvex_ui::windows::map_editor::dialogs
