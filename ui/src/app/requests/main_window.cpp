#include "app/cloud_results.hpp"
#include "app/download_page.hpp"
#include "app/map_scope_updates.hpp"
#include "app/pane_sync.hpp"
#include "app/requests/requests.hpp"
#include "app/requests/settings_window.hpp"
#include "sessions/open_session.hpp"
#include "variant/overloaded.hpp"

namespace tarvex_ui::app::requests {
namespace {

namespace task = tarvex_toolkit::task;
namespace main_window = windows::main_window;

// Opens the session with the window's session services and shows it in that window.
AppTask open_session(AppState& state, WindowId source, main_window::request::OpenSession open) {
    auto* window = window_state<main_window::State>(state, source);
    if (!window) return {};
    sessions::SessionServices& services = *window->services;
    const sessions::OpenedSession opened = sessions::open_session(
        sessions::SessionOpening{.sessions = state.sessions,
                                 .next_session_id = services.next_session_id,
                                 .settings = services.settings,
                                 .credentials = services.credentials,
                                 .api_base_url = services.api_base_url,
                                 .cloud_credential = services.cloud_credential,
                                 .upgrade_notice = services.upgrade_notice},
        std::move(open.prepared));
    return app_update(state, message::Window{source, main_window::SessionOpened{opened.id}});
}

} // namespace

AppTask handle_request(AppState& state, WindowId source, main_window::Request asked) {
    namespace request = main_window::request;
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [](request::OpenAutomations open) {
                return task::done<AppMessage>(
                    message::OpenAutomationsWindow{std::move(open.server_name), open.session});
            },
            [](request::OpenMapEditor open) {
                return task::done<AppMessage>(message::OpenMapEditorWindow{
                    std::move(open.mapper), std::move(open.server_name)});
            },
            [](request::MapLocation location) {
                return task::done<AppMessage>(
                    message::CurrentLocation{location.room_number, location.area});
            },
            [&](request::CloseSession close) { return close_session(state, close.session); },
            [&](request::DismissNotice dismiss) {
                return apply_map_notice_action(state, dismiss.session);
            },
            [&](request::PaneDragStarted drag) {
                return pane_drag_started(state, source, drag.grid_pane, drag.pane);
            },
            [&](request::PaneDropped) { return pane_dropped(state, source); },
            [&](request::PaneDragCanceled canceled) {
                return pane_drag_canceled(state, source, canceled.grid_pane,
                                          canceled.screen_position);
            },
            [&](request::PaneReceived received) {
                return pane_received(state, source, received.received);
            },
            [](request::OpenSettings) {
                return task::done<AppMessage>(message::OpenSettingsWindow{});
            },
            [](request::OpenDownloadPage) { return open_download_page(); },
            [&](request::RemindUpgradeLater) {
                state.cloud.upgrade_banner_closed = true;
                refresh_upgrade_prompt(state);
                return AppTask();
            },
            [&](request::OpenSession open) { return open_session(state, source, std::move(open)); },
            [&](request::SkipUpgradeVersion) {
                const auto offered = state.cloud.handle.account.load()->offered_upgrade_version;
                if (!offered) return AppTask();
                state.cloud.dismissed_upgrade_version = offered;
                refresh_upgrade_prompt(state);
                state.settings.dismissed_upgrade_version = offered;
                return save_settings(state);
            },
        },
        std::move(asked));
}

} // namespace tarvex_ui::app::requests
