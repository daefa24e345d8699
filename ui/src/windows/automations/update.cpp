#include "windows/automations/message.hpp"

namespace tarvex_ui::windows::automations {
namespace {

namespace element = tarvex_toolkit::element;

} // namespace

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

element::Element<Message> automations_window_view(const State& state) {
    return element::column<Message>(
               {element::text("Automations for " + state.server_name).size(22),
                element::text(state.config
                                  ? state.config->host + ":" + std::to_string(state.config->port)
                                  : "The server's settings could not be read.")
                    .size(13),
                element::button<Message>(element::text("Reload this server's sessions"))
                    .id("reload-sessions")
                    .on_press(ReloadSessionsPressed{})})
        .spacing(12);
}

tarvex_toolkit::subscription::Subscription<Message> automations_window_subscription(const State&) {
    return {};
}

} // namespace tarvex_ui::windows::automations
