#include "app/requests/requests.hpp"
#include "variant/overloaded.hpp"

namespace tarvex_ui::app::requests {
namespace {

namespace task = tarvex_toolkit::task;
namespace automations = windows::automations;

} // namespace

AppTask handle_request(AppState& state, WindowId, automations::Request asked) {
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](const automations::request::ReloadSessions& reload) {
                std::vector<AppTask> reloads;
                for (const auto& [id, record] : state.sessions) {
                    if (record.server_name.view() != reload.server_name) continue;
                    reloads.push_back(task::done(
                        AppMessage(message::SessionRecordUpdate{record_message::Reload{}, id})));
                }
                return task::batch(std::move(reloads));
            },
        },
        asked);
}

} // namespace tarvex_ui::app::requests
