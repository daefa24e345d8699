#include "windows/automations/state.hpp"

#include "looks/window_looks.hpp"

namespace tarvex_ui::windows::automations {

State make_state(WindowOpening opening) {
    State state;
    state.id = opening.id;
    state.server_name = std::move(opening.server_name);
    state.session = opening.session;
    state.home = std::move(opening.home);
    state.account = opening.cloud.account.load();
    state.cloud = std::move(opening.cloud);
    state.server_host = std::move(opening.server_host);
    state.advanced_scripting = opening.advanced_scripting;
    state.packages.credentials = std::move(opening.credentials);
    state.look = opening.look ? std::move(opening.look) : looks::default_design_looks().automations;
    return state;
}

} // namespace tarvex_ui::windows::automations
