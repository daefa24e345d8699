/*
 * Answers what a main window asks of the application by leading each kind of request to its
 * handler and returning the task the update runs next. Some requests merely become another
 * application message, such as opening a window; others change the sessions, pane layouts or
 * upgrade settings in `AppState` first. Replies to session work go back to the asking window as
 * messages that carry its id. A newly opened window is asked for its position, size and scale,
 * which arrive later as separate window events.
 */
#include "app/cloud_results.hpp"
#include "app/download_page.hpp"
#include "app/map_scope_updates.hpp"
#include "app/pane_sync.hpp"
#include "app/requests/requests.hpp"
#include "app/requests/settings_window.hpp"
#include "sessions/open_session.hpp"
#include "sessions/session_update.hpp"
#include "variant/overloaded.hpp"
#include "window/operations.hpp"
#include "windows/main_window/request.hpp"
#include "windows/main_window/window.hpp"

namespace tarvex_ui::app::requests {
namespace {

namespace task = tarvex_toolkit::task;
namespace main_window = windows::main_window;
namespace window = tarvex_toolkit::window;

// Opens the session with the window's session services and shows it in that window.
AppTask open_session(AppState& state, WindowId source, main_window::request::OpenSession open) {
    // The services needed for opening belong to the window, so when it is gone the prepared
    // session is dropped unopened.
    auto* window = window_state<main_window::State>(state, source);
    if (!window) return {};
    sessions::SessionServices& services = main_window::session_services(*window);
    // The session goes into the application's shared map, while the id counter, settings and
    // credentials come from the window's services.
    const sessions::OpenedSession opened = sessions::open_session(
        sessions::SessionOpening{.sessions = state.sessions,
                                 .next_session_id = services.next_session_id,
                                 .settings = services.settings,
                                 .credentials = services.credentials,
                                 .api_base_url = services.api_base_url,
                                 .cloud_credential = services.cloud_credential,
                                 .upgrade_notice = services.upgrade_notice},
        std::move(open.prepared));
    // Sent only after the opening has returned, so the window hears of the session by an id that
    // is already settled.
    return task::done<AppMessage>(message::Window{source, main_window::session_opened(opened.id)});
}

// Applies a message of a window's session to its record; what follows goes back to the window.
AppTask update_session(AppState& state, WindowId source,
                       main_window::request::UpdateSession asked) {
    // A message for a session that was closed in the meantime finds no record and is dropped.
    const auto found = state.sessions.find(asked.session);
    if (found == state.sessions.end()) return {};
    // Each follow-up message is wrapped with the window and the session it belongs to. Both ids
    // are captured by value, because the mapping runs after `asked` is gone.
    return sessions::session_update(found->second, std::move(asked.message))
        .map([source, session = asked.session](sessions::SessionMessage next) {
            return AppMessage(
                message::Window{source, main_window::from_session(session, std::move(next))});
        });
}

AppTask send(AppMessage message) { return task::done(std::move(message)); }

} // namespace

AppTask handle_request(AppState& state, WindowId source, main_window::Request asked) {
    namespace request = main_window::request;
    // Each alternative needs a handler here, so a new kind of request does not compile until it
    // has one. All handlers must also return the same type, which is why those with nothing to run
    // return an empty `AppTask`. The request is moved in, so handlers that take it by value may
    // move its strings on.
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [](request::OpenAutomations open) {
                return send(message::OpenWindow{windows::automations::Open{
                    .server_name = std::move(open.server_name), .session = open.session}});
            },
            [](request::OpenMapEditor open) {
                return send(message::OpenWindow{windows::map_editor::Open{
                    .mapper = std::move(open.mapper), .server_name = std::move(open.server_name)}});
            },
            [](request::MapLocation location) {
                return task::done<AppMessage>(
                    message::CurrentLocation{location.room_number, location.area});
            },
            [&](request::CloseSession close) { return close_session(state, close.session); },
            [&](request::UpdateSession update) {
                return update_session(state, source, std::move(update));
            },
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
                return send(message::OpenWindow{windows::settings::Open{}});
            },
            [](request::OpenDownloadPage) { return open_download_page(); },
            [&](request::RemindUpgradeLater) {
                // Set before the refresh, which sees nothing but `state`. Unlike skipping a
                // version, this is not written to the settings.
                state.cloud.upgrade_banner_closed = true;
                refresh_upgrade_prompt(state);
                return AppTask();
            },
            [&](request::OpenSession open) { return open_session(state, source, std::move(open)); },
            [&](request::SkipUpgradeVersion) {
                // Read once into a local, so the running state and the saved settings name the
                // same version even if the account is replaced in between. With no version on
                // offer there is nothing to skip, and nothing is saved.
                const auto offered = state.cloud.handle.account.load()->offered_upgrade_version;
                if (!offered) return AppTask();
                state.cloud.dismissed_upgrade_version = offered;
                refresh_upgrade_prompt(state);
                // The copy in the settings is the one that gets saved; the one under `cloud`
                // serves the refresh just above.
                state.settings.dismissed_upgrade_version = offered;
                return save_settings(state);
            },
        },
        std::move(asked));
}

AppTask open_window(AppState&, main_window::Open open) { return open_desktop_window(open); }

// The window's handle goes to the program entry; where the desktop put it and how large it
// is, with what scale, the pane drags need to know.
AppTask window_opened(AppState&, WindowId id, const main_window::Open&) {
    // The answers are independent events, so code that reads the geometry cannot count on all of
    // them being there. An unknown position is passed on as an empty one, not left out.
    return task::batch<AppMessage>({
        send(message::WindowHandleReady{id}),
        window::position(
            id,
            [id](std::optional<Point> at) {
                return AppMessage(message::WindowEvent{id, window_event::Position{at}});
            }),
        window::size(id,
                     [id](Size size) {
                         return AppMessage(message::WindowEvent{id, window_event::Resized{size}});
                     }),
        window::scale_factor(
            id,
            [id](float scale) {
                return AppMessage(message::WindowEvent{id, window_event::Rescaled{scale}});
            }),
    });
}

} // namespace tarvex_ui::app::requests
