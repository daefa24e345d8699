#include "windows/automations/update.hpp"

namespace tarvex_ui::windows::automations {
Message automations_window_load(const State&) { return Loaded{}; }

std::vector<Message> startup_messages() {
    return {ReadInstalledPackages{}, ListScriptModules{}, ListLocalPackages{}, RefreshAccount{},
            QueryPackageService{}};
}

Update automations_window_update(State& state, Message message) {
    if (std::holds_alternative<Loaded>(message)) state.loaded = true;
    if (std::holds_alternative<ReloadSessionsPressed>(message)) {
        return Update{.task = {}, .request = Request(request::ReloadSessions{state.server_name})};
    }
    return {};
}

} // namespace tarvex_ui::windows::automations
