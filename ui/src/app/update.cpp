#include "app/app.hpp"
#include "app/area_prefs.hpp"
#include "app/cloud_results.hpp"
#include "app/download_page.hpp"
#include "app/map_scope_updates.hpp"
#include "app/pane_sync.hpp"
#include "app/persist.hpp"
#include "app/requests/requests.hpp"
#include "app/requests/settings_window.hpp"
#include "logging/log.hpp"
#include "sessions/session_maps.hpp"
#include "url/web_link.hpp"
#include "variant/overloaded.hpp"
#include "window/operations.hpp"

#include <algorithm>
#include <string>

namespace tarvex_ui::app {
namespace {

namespace logging = tarvex_platform::logging;
namespace task = tarvex_toolkit::task;
namespace window = tarvex_toolkit::window;
namespace main_window = windows::main_window;
namespace map_editor = windows::map_editor;
namespace record_message = sessions::record_message;
namespace runtime_event = tarvex_core::session::runtime::event;
using tarvex_records::settings::MapAreaPref;

constexpr logging::Target kLog{"tarvex_ui::app"};

AppTask none() { return {}; }

AppTask batch(std::vector<AppTask> tasks) { return task::batch(std::move(tasks)); }

AppTask send(AppMessage message) { return task::done(std::move(message)); }

// Windows of kind `S` keep the account as state, since their updates and views may not read
// the cell.
template <typename S>
void share_account_with(AppState& state,
                        const std::shared_ptr<const cloud_records::CloudAccountSnapshot>& account) {
    for (auto [id, window] : windows_of<S>(state)) {
        if (window_account(window) != account) set_window_account(window, account);
    }
}

// Every window that shows the account or whose update needs it is told of what the update
// just published.
void share_account(AppState& state) {
    const auto account = state.cloud.handle.account.load();
    share_account_with<main_window::State>(state, account);
    share_account_with<windows::settings::State>(state, account);
    share_account_with<map_editor::State>(state, account);
    share_account_with<windows::automations::State>(state, account);
}

// Automations windows keep their look as state, since their sections read it from there.
void share_looks(AppState& state) {
    for (auto [id, window] : windows_of<windows::automations::State>(state)) {
        if (window_look(window) != state.looks.automations) {
            set_window_look(window, state.looks.automations);
        }
    }
}

void warn_unknown_window(WindowId id) {
    logging::warn(kLog, "Received message for unknown window index: {}", id.value);
}

AppTask to_session(task::Task<SessionRecordMessage> task, SessionId session) {
    return std::move(task).map([session](SessionRecordMessage message) {
        return AppMessage(message::SessionRecordUpdate{std::move(message), session});
    });
}

// Window messages.

AppTask handle(AppState& state, message::Window routed) {
    const WindowId id = routed.id;
    auto ask = [&state](WindowId source, auto request) {
        return requests::handle_request(state, source, std::move(request));
    };
    std::optional<AppTask> updated = AppWindows::update(
        state.windows, id, std::move(routed.message), state.sessions, window_message, ask);
    if (updated) return std::move(*updated);
    warn_unknown_window(id);
    return none();
}

// Window lifecycle.

AppContext window_context(const AppState& state, WindowId id) {
    return {.id = id,
            .cloud = state.cloud.handle,
            .settings = state.settings,
            .sessions = state.sessions,
            .map_scopes = state.map_scopes,
            .map_clipboard = state.map_clipboard,
            .home = state.services.home,
            .program_version = kProgramVersion,
            .looks = state.looks};
}

AppTask handle(AppState& state, message::OpenWindow asked) {
    return std::visit([&](auto& open) { return requests::open_window(state, std::move(open)); },
                      asked.open);
}

AppTask handle(AppState& state, message::WindowOpened opened) {
    AppWindows::open(state.windows, opened.open, window_context(state, opened.id));
    return std::visit(
        [&](const auto& open) { return requests::window_opened(state, opened.id, open); },
        opened.open);
}

AppTask handle(AppState& state, message::WindowClosed closed) {
    const WindowId id = closed.id;
    state.window_geometry.erase(id);
    std::erase(state.window_order, id);
    state.layout_windows.erase(id);
    if (state.pane_drag.phase != PaneDragPhase::None && state.pane_drag.source_window == id) {
        state.pane_drag.phase = PaneDragPhase::None;
    }
    const auto closing = state.windows.extract(id);
    if (closing.empty()) return none();
    if (const auto* main = std::get_if<windows::Box<main_window::State>>(&closing.mapped())) {
        const std::vector<SessionPaneId> leaves = main_window::collect_leaves(main->get());
        std::vector<SessionId> to_close;
        for (const SessionPaneId& leaf : leaves) {
            if (leaf.pane == tarvex_core::session::runtime::kMainPaneId) {
                to_close.push_back(leaf.session);
            }
        }
        std::sort(to_close.begin(), to_close.end());
        to_close.erase(std::unique(to_close.begin(), to_close.end()), to_close.end());
        AppTask layouts;
        for (SessionId session : to_close) {
            if (auto close = remove_session_record(state.sessions, session)) {
                layouts.append(AppTask(*close));
            }
        }
        layouts.append(sync_pane_layouts(state, to_close));
        for (const SessionPaneId& leaf : leaves) {
            if (leaf.pane == tarvex_core::session::runtime::kMainPaneId) continue;
            if (!state.sessions.contains(leaf.session)) continue;
            show_session_pane(state, leaf.session, leaf.pane,
                              tarvex_core::session::runtime::kMainPaneId);
        }
        if (!windows_of<main_window::State>(state).empty()) return layouts;
        logging::info(kLog, "last main window closed; ending the application");
        return batch({std::move(layouts), AppTask(task::exit())});
    }
    return none();
}

// Window events.

AppTask handle(AppState& state, message::WindowEvent happened) {
    WindowGeometry& geometry = state.window_geometry[happened.id];
    std::visit(tarvex_platform::variant::Overloaded{
                   [&](window_event::Position& at) {
                       if (at.position) geometry.position = at.position;
                   },
                   [&](window_event::Opened& opened) {
                       if (opened.position) geometry.position = opened.position;
                       geometry.size = opened.size;
                   },
                   [&](window_event::Moved& moved) { geometry.position = moved.position; },
                   [&](window_event::Resized& resized) { geometry.size = resized.size; },
                   [&](window_event::Rescaled& rescaled) {
                       geometry.scale_factor = rescaled.scale_factor;
                   },
                   [&](window_event::Focused&) {
                       std::erase(state.window_order, happened.id);
                       state.window_order.insert(state.window_order.begin(), happened.id);
                   },
                   [&](window_event::CursorMoved& moved) {
                       geometry.cursor = moved.position;
                       PaneDrag& drag = state.pane_drag;
                       if (drag.phase == PaneDragPhase::AwaitingCursor &&
                           drag.source_window == happened.id) {
                           drag.cursor = moved.position;
                           drag.phase = PaneDragPhase::CursorKnown;
                       }
                   },
               },
               happened.kind);
    return none();
}

// Session traffic.

AppTask forward_to_session(AppState& state, SessionId session, SessionRecordMessage message) {
    auto found = state.sessions.find(session);
    if (found == state.sessions.end()) return none();
    return to_session(session_record_update(found->second, std::move(message)), session);
}

AppTask handle(AppState& state, message::Session traffic) {
    const SessionId session = traffic.session;
    std::optional<runtime_event::PaneOpened> opened;
    std::optional<PaneId> removed;
    if (const auto* pane = std::get_if<runtime_event::PaneOpened>(&traffic.event)) {
        opened = *pane;
    }
    if (const auto* pane = std::get_if<runtime_event::PaneRemoved>(&traffic.event)) {
        removed = pane->pane;
    }
    if (!state.sessions.contains(session)) return none();
    AppTask located;
    if (const auto* room = std::get_if<runtime_event::MapRoom>(&traffic.event)) {
        located = requests::locate_in_editors(state, session, *room);
    }
    AppTask scopes = map_scope_event(state, session, traffic.event);
    AppTask forwarded = batch(
        {std::move(scopes),
         forward_to_session(state, session, record_message::Runtime{std::move(traffic.event)}),
         std::move(located)});
    if (removed)
        return batch({std::move(forwarded), remove_session_pane(state, session, *removed)});
    if (opened) {
        // The size runs along the split: a width beside the reference, a height above or below.
        const bool beside =
            opened->direction == tarvex_core::session::runtime::SplitDirection::Left ||
            opened->direction == tarvex_core::session::runtime::SplitDirection::Right;
        const std::optional<double> along = beside ? opened->size.width : opened->size.height;
        show_session_pane(state, session, opened->pane.id, opened->reference_pane,
                          opened->direction,
                          along ? std::optional<float>(static_cast<float>(*along)) : std::nullopt);
    }
    return forwarded;
}

AppTask handle(AppState& state, message::SessionRecordUpdate traffic) {
    const SessionId session = traffic.session;
    if (std::holds_alternative<record_message::Close>(traffic.message)) {
        return close_session(state, session);
    }
    if (std::holds_alternative<record_message::MapScopeAnswer>(traffic.message)) {
        // The pending question and its answer live with the map scopes of the session.
        return none();
    }
    AppTask location;
    if (const auto* at = std::get_if<record_message::Location>(&traffic.message)) {
        location = send(message::CurrentLocation{at->room_number, at->area});
    }
    if (!state.sessions.contains(session)) return none();
    return batch(
        {forward_to_session(state, session, std::move(traffic.message)), std::move(location)});
}

AppTask handle(AppState& state, message::CurrentLocation location) {
    std::vector<WindowId> editors;
    for (const auto& [id, editor] : windows_of<map_editor::State>(state)) {
        editors.push_back(id);
    }
    std::vector<AppTask> tasks;
    for (const WindowId id : editors) {
        tasks.push_back(
            handle(state, message::Window{id, map_editor::current_location(location.room_number,
                                                                           location.area)}));
    }
    return batch(std::move(tasks));
}

// Cloud and map preferences.

AppTask handle(AppState& state, message::CloudAccount result) {
    return handle_cloud_account_event(state, std::move(result.event));
}

AppTask handle(AppState& state, message::RefreshSessionTick) {
    return start_session_refresh_task(state.cloud.handle).map([](CloudAccountEvent event) {
        return AppMessage(message::CloudAccount{std::move(event)});
    });
}

AppTask handle(AppState& state, message::HealthCheckTick) {
    return start_health_check_task(state.cloud.handle).map([](CloudAccountEvent event) {
        return AppMessage(message::CloudAccount{std::move(event)});
    });
}

AppTask handle(AppState& state, message::FetchAreaPrefs) { return fetch_area_prefs(state); }

// Merges the cloud's preferences into ours by change time; the local changes the cloud lacks
// go back to it.
AppTask handle(AppState& state, message::AreaPrefsFetched fetched) {
    if (!fetched.result) {
        logging::warn(kLog, "area-prefs fetch failed: {}",
                      cloud_api::cloud_error_text(fetched.result.error()));
        return none();
    }
    std::set<AreaId> remote;
    std::vector<std::pair<AreaId, bool>> pushes;
    for (const MapAreaPref& record : *fetched.result) {
        remote.insert(record.area_id);
        auto [local, added] = state.area_prefs.try_emplace(record.area_id, record);
        if (added) continue;
        if (local->second.updated_at > record.updated_at) {
            if (local->second.disabled != record.disabled) {
                pushes.emplace_back(record.area_id, local->second.disabled);
            }
            continue;
        }
        local->second = record;
    }
    for (const auto& [area, pref] : state.area_prefs) {
        if (pref.disabled && !remote.contains(area) && !state.missing_areas.contains(area)) {
            pushes.emplace_back(area, true);
        }
    }
    state.disabled_areas.clear();
    for (const auto& [area, pref] : state.area_prefs) {
        if (pref.disabled) state.disabled_areas.insert(area);
    }
    AppTask persist = persist_map_area_prefs(state);
    return batch({std::move(persist), apply_disabled_areas(state), push_area_prefs(state, pushes)});
}

AppTask handle(AppState& state, message::AreaPrefPushed pushed) {
    if (pushed.result) {
        // The area is the one pushed, whatever id the answer names.
        state.area_prefs.insert_or_assign(pushed.area,
                                          MapAreaPref{.area_id = pushed.area,
                                                      .disabled = pushed.result->disabled,
                                                      .updated_at = pushed.result->updated_at});
        return persist_map_area_prefs(state);
    }
    if (pushed.result.error().is<cloud_account::CloudError::NotFoundOrNoAccess>()) {
        state.missing_areas.insert(pushed.area);
        return none();
    }
    logging::warn(kLog, "area-prefs push for {} failed: {}",
                  tarvex_platform::uuid::format_uuid(pushed.area),
                  cloud_api::cloud_error_text(pushed.result.error()));
    return none();
}

AppTask handle(AppState&, message::Persisted persisted) {
    if (persisted.error)
        logging::warn(kLog, "failed to save {}: {}", persisted.what, *persisted.error);
    return none();
}

AppTask handle(AppState&, message::DownloadPageOpened opened) {
    if (opened.error) log_download_page_failure(*opened.error);
    return none();
}

AppTask handle(AppState&, message::WindowHandleReady) {
    // The desktop session's end is caught process-wide by the program entry.
    return none();
}

} // namespace

AppTask app_update(AppState& state, AppMessage message) {
    AppTask task =
        std::visit([&](auto& inner) { return handle(state, std::move(inner)); }, message);
    share_account(state);
    share_looks(state);
    return task;
}

} // namespace tarvex_ui::app
