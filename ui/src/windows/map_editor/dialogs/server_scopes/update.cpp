/*
 * Opens the servers dialog for a map or folder and applies its checkboxes. open_servers fills the
 * dialog from the window's state; toggle_server then keeps three things in step for each change:
 * the dialog's ticks, the window's map scopes and the request that goes to the application.
 */
#include "windows/map_editor/dialogs/server_scopes/update.hpp"

#include "view/editor_state.hpp"
#include "windows/map_editor/dialogs/update.hpp"
#include "windows/map_editor/servers/server_scopes.hpp"

#include <string>
#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {
namespace {

namespace map_keys = tarvex_records::map_keys;

// The name of the map or of the folder, from the maps loaded; empty when none has it.
std::string target_name(const State& state, const ScopeTarget& target) {
    const auto& snapshot = editor_snapshot(state);
    if (!state.view || !snapshot) return {};
    if (target.kind == ScopeTarget::Kind::Area) {
        const auto* found = snapshot->areas.get(target.id);
        return found == nullptr ? std::string() : (*found)->name;
    }
    for (const auto& folder : state.area_list.folders) {
        if (folder.id == target.id) return folder.name;
    }
    // A folder someone shared is named by its maps.
    for (const auto& [id, index] : snapshot->areas) {
        if (index->atlas_id == target.id && index->atlas_name) return *index->atlas_name;
    }
    return {};
}

} // namespace

Update open_servers(State& state, const ScopeTarget& target) {
    ServerScopesDialog dialog{.name = target_name(state, target),
                              .servers = {},
                              .shown_on = map_keys::scope_servers(state.map_scopes, target),
                              .target = target};
    // Only the names are copied, at opening time, so the dialog does not follow state.servers
    // afterwards.
    for (const auto& server : state.servers) {
        dialog.servers.push_back(server.name);
    }
    state.dialog = std::move(dialog);
    return {};
}

Update toggle_server(State& state, const servers::ToggleServer& toggled) {
    auto* dialog = open_dialog<ServerScopesDialog>(state);
    if (dialog == nullptr) return {};
    if (toggled.checked) {
        // The set decides which boxes are ticked when the body is drawn again. Inserting a name
        // twice or erasing an absent one changes nothing.
        dialog->shown_on.insert(toggled.server);
    } else {
        dialog->shown_on.erase(toggled.server);
    }
    map_keys::MapScopeChange change =
        server_scope_change(dialog->target, toggled.server, toggled.checked);
    // Applied before the change is moved into the request below; the other order would apply a
    // moved-from value.
    map_keys::map_scopes_apply_change(state.map_scopes, change);
    return {.task = {}, .request = request::ChangeMapScopes{{std::move(change)}}};
}

} // namespace tarvex_ui::windows::map_editor::dialogs
