#include "app/requests/requests.hpp"
#include "components/open_web_link/open_web_link.hpp"
#include "program_engine.hpp"
#include "url/web_link.hpp"
#include "variant/overloaded.hpp"
#include "window/operations.hpp"
#include "windows/automations/request.hpp"
#include "windows/automations/window.hpp"

namespace tarvex_ui::app::requests {
namespace {

namespace task = tarvex_toolkit::task;
namespace automations = windows::automations;

// The registry is asked first, while the sessions still run their packages: one that does not
// answer costs its wait now, and the loads that follow take this device's copies at once
// instead of waiting for it again with the packages down.
AppTask reload_sessions(AppState& state, const std::string& server_name) {
    std::vector<AppTask> reloads;
    for (const auto& [id, record] : state.sessions) {
        if (record.server_name.view() != server_name) continue;
        reloads.push_back(task::perform(
            "ask_package_registry",
            [home = state.services.home, server = server_name] {
                if (home) tarvex_engine::ask_package_registry(*home, server);
                return true;
            },
            [id](bool) {
                return AppMessage(message::SessionRecordUpdate{record_message::Reload{}, id});
            },
            task::Pool::Blocking));
    }
    return task::batch(std::move(reloads));
}

// Only a web link (http or https) goes to the browser; anything else is dropped.
AppTask open_link(WindowId source, const std::string& url) {
    auto link = tarvex_platform::url::check_web_link(url);
    if (!link) return {};
    return components::open_web_link(std::move(*link))
        .map([source](const std::optional<std::string>&) {
            return window_message(source, automations::link_opened());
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

// One automations window per server: asking again raises it, bound to the asking session.
AppTask open_window(AppState& state, automations::Open open) {
    for (auto [id, window] : windows_of<automations::State>(state)) {
        if (automations::window_server_name(window) != open.server_name.view()) continue;
        automations::bind_session(window, open.session);
        return tarvex_toolkit::window::gain_focus(id);
    }
    return open_desktop_window(std::move(open));
}

AppTask window_opened(AppState&, WindowId id, const automations::Open&) {
    std::vector<AppTask> messages;
    for (auto& startup : automations::boxed_startup_messages()) {
        messages.push_back(task::done(window_message(id, std::move(startup))));
    }
    return task::batch(std::move(messages));
}

} // namespace tarvex_ui::app::requests
