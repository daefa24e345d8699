#include "app/open_web_link.hpp"
#include "app/requests/requests.hpp"
#include "url/web_link.hpp"
#include "variant/overloaded.hpp"
#include "window/operations.hpp"

namespace tarvex_ui::app::requests {
namespace {

namespace task = tarvex_toolkit::task;
namespace automations = windows::automations;

AppTask reload_sessions(AppState& state, const std::string& server_name) {
    std::vector<AppTask> reloads;
    for (const auto& [id, record] : state.sessions) {
        if (record.server_name.view() != server_name) continue;
        reloads.push_back(
            task::done(AppMessage(message::SessionRecordUpdate{record_message::Reload{}, id})));
    }
    return task::batch(std::move(reloads));
}

// Only a web link (http or https) goes to the browser; anything else is dropped.
AppTask open_link(WindowId source, const std::string& url) {
    auto link = tarvex_platform::url::check_web_link(url);
    if (!link) return {};
    return app::open_web_link(std::move(*link)).map([source](const std::optional<std::string>&) {
        return window_message(source, automations::LinkOpened{});
    });
}

} // namespace

AppTask handle_request(AppState& state, WindowId source, automations::Request asked) {
    return std::visit(tarvex_platform::variant::Overloaded{
                          [&](const automations::request::ReloadSessions& reload) {
                              return reload_sessions(state, reload.server_name);
                          },
                          [&](const automations::request::OpenWebLink& open) {
                              return open_link(source, open.url);
                          },
                          [&](const automations::request::CloseWindow&) {
                              return AppTask(tarvex_toolkit::window::close(source));
                          },
                      },
                      asked);
}

} // namespace tarvex_ui::app::requests
