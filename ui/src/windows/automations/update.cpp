#include "windows/automations/update.hpp"

#include "variant/ignored.hpp"
#include "variant/overloaded.hpp"

namespace tarvex_ui::windows::automations {
Message automations_window_load(const State&) { return Loaded{}; }

std::vector<Message> startup_messages() {
    return {ReadInstalledPackages{}, ListScriptModules{}, ListLocalPackages{}, RefreshAccount{},
            QueryPackageService{}};
}

Update automations_window_update(State& state, Message message) {
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](Loaded) {
                state.loaded = true;
                return Update{};
            },
            [&](ReloadSessionsPressed) {
                return Update{.task = {},
                              .request = Request(request::ReloadSessions{state.server_name})};
            },
            // The pages these start-up steps fill come later.
            tarvex_platform::variant::Ignored<Update, ReadInstalledPackages, ListScriptModules,
                                              ListLocalPackages, RefreshAccount,
                                              QueryPackageService>{},
        },
        message);
}

} // namespace tarvex_ui::windows::automations
