/*
 * Runs the new-folder dialog from its opening to the answer of the creation. Edits and the choice
 * of place are written into the open dialog and dropped when another or none is open.
 * `create_atlas` reads both from there and starts the task, and `atlas_created` either shows the
 * error or ties the folder and lists the folders again.
 */
#include "windows/map_editor/dialogs/new_folder/update.hpp"

#include "text/utf8.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/area_list/folders.hpp"
#include "windows/map_editor/dialogs/update.hpp"
#include "windows/map_editor/servers/server_scopes.hpp"
#include "windows/map_editor/tasks.hpp"

#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {

void open_new_atlas(State& state) {
    const bool signed_in = state.account->signed_in;
    state.dialog = NewFolderDialog{
        .name = {}, .error = std::nullopt, .save_local = !signed_in, .cloud_available = signed_in};
}

void new_atlas_name_changed(State& state, std::string text) {
    if (auto* dialog = open_dialog<NewFolderDialog>(state)) dialog->name = std::move(text);
}

void set_new_atlas_local(State& state, bool local) {
    if (auto* dialog = open_dialog<NewFolderDialog>(state)) {
        // Without the cloud the result is true for either choice, so `create_atlas` can pass
        // `save_local` on with no test of its own.
        dialog->save_local = local || !dialog->cloud_available;
    }
}

Update create_atlas(State& state) {
    const auto* dialog = open_dialog<NewFolderDialog>(state);
    if (dialog == nullptr || !state.maps) return {};
    std::string name(tarvex_platform::text::trim_white_space(dialog->name));
    if (name.empty()) return {};
    return started(create_atlas_task(state.maps, std::move(name), dialog->save_local));
}

Update atlas_created(State& state, area_list::AtlasCreated created) {
    if (!created.result) {
        if (auto* dialog = open_dialog<NewFolderDialog>(state)) {
            dialog->error = std::move(created.result.error());
        }
        return {};
    }
    state.dialog.reset();
    state.area_list.collapsed.erase(area_list::AreaListSectionKey::folder(*created.result));
    Update update;
    if (auto tie = associate_created_atlas(state, *created.result)) {
        update.request = request::ChangeMapScopes{{std::move(*tie)}};
    }
    // Only the task is taken from the relisting, since assigning its whole `Update` would
    // overwrite the request set for the tie.
    update.task = area_list::relist_folders(state).task;
    return update;
}

} // namespace tarvex_ui::windows::map_editor::dialogs
