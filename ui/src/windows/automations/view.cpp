#include "windows/automations/view.hpp"

#include <string>

namespace tarvex_ui::windows::automations {
namespace {

namespace element = tarvex_toolkit::element;

} // namespace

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

} // namespace tarvex_ui::windows::automations
