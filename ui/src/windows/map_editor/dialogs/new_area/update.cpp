/*
 * Runs the new-map dialog from its opening to the answer of the creation. `create_area` turns the
 * typed name into a task and leaves the dialog as it is, so the answer may come when the dialog
 * has been closed or replaced by another. `area_created` therefore looks at what is open before it
 * writes an error, closes a dialog or selects the map.
 */
#include "windows/map_editor/dialogs/new_area/update.hpp"

#include "text/utf8.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/dialogs/update.hpp"
#include "windows/map_editor/servers/server_scopes.hpp"
#include "windows/map_editor/tasks.hpp"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace tarvex_ui::windows::map_editor::dialogs {

namespace map_keys = tarvex_records::map_keys;

void open_new_area(State& state, std::optional<AtlasId> folder) {
    state.dialog = NewAreaDialog{.name = {}, .error = std::nullopt, .folder = folder};
}

void new_area_name_changed(State& state, std::string text) {
    if (auto* dialog = open_dialog<NewAreaDialog>(state)) dialog->name = std::move(text);
}

Update create_area(State& state) {
    const auto* dialog = open_dialog<NewAreaDialog>(state);
    if (dialog == nullptr || !state.maps) return {};
    std::string name(tarvex_platform::text::trim_white_space(dialog->name));
    // Enter in the input sends `CreateArea` for a blank name too, so the disabled Create button is
    // not enough to keep one out.
    if (name.empty()) return {};
    return started(create_area_task(state.maps, std::move(name), dialog->folder));
}

Update area_created(State& state, area_list::AreaCreated created) {
    // Taken in before the result is looked at, so a failure updates the maps as well.
    take_published(state, std::move(created.after));
    if (!created.result) {
        if (auto* dialog = open_dialog<NewAreaDialog>(state)) {
            dialog->error = std::move(created.result.error());
        }
        return {};
    }
    // Only the dialog that asked closes: another opened meanwhile keeps what was typed in it,
    // and the new map shows once it is gone.
    std::optional<map_keys::MapScopeChange> tie = associate_created_area(state, *created.result);
    Update shown;
    if (open_dialog<NewAreaDialog>(state) != nullptr || !state.dialog) {
        state.dialog.reset();
        shown = map_editor_update(state, area_list::SelectArea{*created.result});
    } else {
        state.pending_area = *created.result;
    }
    if (!tie) return shown;
    std::vector<map_keys::MapScopeChange> changes{std::move(*tie)};
    // Selecting the map may ask for scope changes of its own. They join the tie in one request,
    // behind it: a tie and two changes from the selection make three.
    if (shown.request) {
        if (auto* more = std::get_if<request::ChangeMapScopes>(&*shown.request)) {
            std::ranges::move(more->changes, std::back_inserter(changes));
        }
    }
    shown.request = request::ChangeMapScopes{std::move(changes)};
    return shown;
}

} // namespace tarvex_ui::windows::map_editor::dialogs
