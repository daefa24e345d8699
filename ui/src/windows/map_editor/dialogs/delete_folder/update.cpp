/*
 * Opens the question before a folder is deleted and carries out the answer. The request copies
 * what the question shows into `state.dialog`; the confirmation takes it out again, drops the
 * folder from the list and returns the deleting task.
 */
#include "windows/map_editor/dialogs/delete_folder/update.hpp"

#include "view/editor_state.hpp"
#include "windows/map_editor/tasks.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {

void request_delete_atlas(State& state, const AtlasId& atlas) {
    const auto& folders = state.area_list.folders;
    const auto found = std::ranges::find(folders, atlas, &tarvex_cloud::map::AtlasListItem::id);
    if (found == folders.end()) return;
    state.dialog = DeleteFolderDialog{
        .folder_name = found->name,
        .map_count = static_cast<std::uint64_t>(std::max<std::int64_t>(found->area_count, 0)),
        .folder_id = atlas};
}

Update confirm_delete_atlas(State& state) {
    // Moved into a local, so `asked` stays valid after the dialog in the state is gone.
    auto dialog = std::exchange(state.dialog, std::nullopt);
    const auto* asked = dialog ? std::get_if<DeleteFolderDialog>(&*dialog) : nullptr;
    if (asked == nullptr || !state.maps) return {};
    std::erase_if(state.area_list.folders,
                  [&](const auto& folder) { return folder.id == asked->folder_id; });
    // The folder's collapsed mark goes with it, so no key stays for a folder that left the list.
    state.area_list.collapsed.erase(area_list::AreaListSectionKey::folder(asked->folder_id));
    return {.task = delete_atlas_task(state.maps, asked->folder_id), .request = {}};
}

} // namespace tarvex_ui::windows::map_editor::dialogs
