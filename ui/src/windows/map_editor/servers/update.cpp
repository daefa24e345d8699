#include "windows/map_editor/servers/update.hpp"

#include "variant/overloaded.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/dialogs/server_scopes/update.hpp"
#include "windows/map_editor/servers/server_scopes.hpp"
#include "windows/map_editor/tasks.hpp"

namespace tarvex_ui::windows::map_editor::servers {
namespace {

Update sync_now(const State& state) {
    if (!state.maps) return {};
    return {.task = wake_sync(state.maps), .request = {}};
}

} // namespace

Update servers_update(State& state, ServersMessage message) {
    using tarvex_platform::variant::Overloaded;
    return std::visit(
        Overloaded{
            [&](SyncNow) { return sync_now(state); },
            [](SyncWoken) { return Update{}; },
            [&](const OpenServers& open) { return dialogs::open_servers(state, open.target); },
            [&](const ToggleServer& toggled) { return dialogs::toggle_server(state, toggled); },
            [&](MapScopesChanged& changed) {
                map_scopes_changed(state, std::move(changed.scopes));
                return Update{};
            },
            [&](ServersListed& listed) {
                state.servers = std::move(listed.servers);
                return Update{};
            },
        },
        message);
}

} // namespace tarvex_ui::windows::map_editor::servers
