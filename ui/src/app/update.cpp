#include "app/app.hpp"
#include "app/cloud_results.hpp"
#include "app/map_scope_updates.hpp"
#include "app/open_web_link.hpp"
#include "app/pane_sync.hpp"
#include "app/persist.hpp"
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
namespace automations = windows::automations;
namespace map_editor = windows::map_editor;
namespace settings_window = windows::settings_window;
namespace record_message = app::record_message;
namespace runtime_event = tarvex_core::session::runtime::event;
using tarvex_core::models::MapAreaPref;

constexpr logging::Target kLog{"tarvex_ui"};

constexpr std::string_view kDownloadPage = windows::main_window::kDownloadPageUrl;

AppTask none() { return {}; }

void log_download_page_failure(std::string_view error) {
    logging::error(kLog, "failed to open the download page ({}): {}", kDownloadPage, error);
}

AppTask open_download_page() {
    logging::info(kLog, "opening the download page ({})", kDownloadPage);
    auto link = tarvex_platform::url::check_web_link(kDownloadPage);
    if (!link) {
        log_download_page_failure(link.error().full_text());
        return none();
    }
    return app::open_web_link(std::move(*link)).map([](std::optional<std::string> error) {
        return AppMessage(message::DownloadPageOpened{std::move(error)});
    });
}

AppTask batch(std::vector<AppTask> tasks) { return task::batch(std::move(tasks)); }

AppTask send(AppMessage message) { return task::done(std::move(message)); }

void warn_unknown_window(WindowId id) {
    logging::warn(kLog, "Received message for unknown window index: {}", id.value);
}

AppTask to_session(task::Task<SessionRecordMessage> task, SessionId session) {
    return std::move(task).map([session](SessionRecordMessage message) {
        return AppMessage(message::SessionRecordUpdate{std::move(message), session});
    });
}

// The area preferences live in the settings file.
AppTask persist_map_area_prefs(AppState& state) { return requests::save_settings(state); }

void apply_disabled_areas(const AppState& state) {
    for (const auto& [id, record] : state.sessions) {
        if (const auto mapper = session_mapper(record)) {
            sessions::set_session_disabled_areas(*mapper, state.disabled_areas);
        }
    }
    for (const auto& [id, editor] : state.map_editor_windows) {
        if (editor.mapper) editor.mapper->set_disabled_areas(state.disabled_areas);
    }
}

AppTask push_area_prefs(const AppState& state,
                        const std::vector<std::pair<AreaId, bool>>& changes) {
    std::vector<AppTask> pushes;
    for (const auto& change : changes) {
        const auto found = state.area_prefs.find(change.first);
        if (found == state.area_prefs.end()) continue;
        pushes.push_back(task::perform(
            "push_area_pref",
            [client = state.cloud.handle.client, pref = found->second] {
                return client->push_area_pref(pref);
            },
            [area = change.first](cloud_account::CloudResult<MapAreaPref> result) {
                return AppMessage(message::AreaPrefPushed{std::move(result), area});
            }));
    }
    return batch(std::move(pushes));
}

template <typename Map> const typename Map::mapped_type* first_window(const Map& windows) {
    return windows.empty() ? nullptr : &windows.begin()->second;
}

// Requests from windows.

AppTask main_window_request(AppState& state, WindowId source, main_window::Request asked) {
    namespace request = main_window::request;
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [](request::OpenAutomations open) {
                return send(
                    message::OpenAutomationsWindow{std::move(open.server_name), open.session});
            },
            [](request::OpenMapEditor open) {
                return send(message::OpenMapEditorWindow{std::move(open.mapper),
                                                         std::move(open.server_name)});
            },
            [](request::MapLocation location) {
                return send(message::CurrentLocation{location.room_number, location.area});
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
            [](request::OpenSettings) { return send(message::OpenSettingsWindow{}); },
            [](request::OpenDownloadPage) { return open_download_page(); },
            [&](request::RemindUpgradeLater) {
                state.cloud.upgrade_banner_closed = true;
                refresh_upgrade_prompt(state);
                return none();
            },
            [&](request::SkipUpgradeVersion) {
                const auto offered = state.cloud.handle.account.load()->offered_upgrade_version;
                if (!offered) return none();
                state.cloud.dismissed_upgrade_version = offered;
                refresh_upgrade_prompt(state);
                state.settings.dismissed_upgrade_version = offered;
                return requests::save_settings(state);
            },
        },
        std::move(asked));
}

AppTask automations_request(AppState& state, automations::Request asked) {
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](const automations::request::ReloadSessions& reload) {
                std::vector<AppTask> reloads;
                for (const auto& [id, record] : state.sessions) {
                    if (record.server_name.view() != reload.server_name) continue;
                    reloads.push_back(
                        send(message::SessionRecordUpdate{record_message::Reload{}, id}));
                }
                return batch(std::move(reloads));
            },
        },
        asked);
}

AppTask map_editor_request(AppState& state, map_editor::Request request) {
    namespace request_kind = map_editor::request;
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](request_kind::OpenAccountSettings) {
                std::vector<AppTask> tasks;
                if (!state.settings_windows.empty()) {
                    const WindowId settings = state.settings_windows.begin()->first;
                    tasks.push_back(send(message::SettingsWindow{
                        settings_window::SelectSection{settings_window::Section::Account},
                        settings}));
                }
                tasks.push_back(send(message::OpenSettingsWindow{}));
                return batch(std::move(tasks));
            },
            [&](request_kind::SetDisabledAreas areas) {
                const auto now = std::chrono::time_point_cast<std::chrono::nanoseconds>(
                    state.services.now ? state.services.now() : std::chrono::system_clock::now());
                const auto changes = update_area_prefs(state.area_prefs, areas.areas, now);
                for (const auto& change : changes) {
                    state.missing_areas.erase(change.first);
                }
                state.disabled_areas = std::move(areas.areas);
                AppTask persist = persist_map_area_prefs(state);
                apply_disabled_areas(state);
                if (!state.cloud.handle.account.load()->signed_in) return persist;
                return batch({std::move(persist), push_area_prefs(state, changes)});
            },
            [&](request_kind::ChangeMapScopes changes) {
                for (const auto& change : changes.changes) {
                    tarvex_core::models::map_scopes_apply_change(state.map_scopes, change);
                }
                return write_map_scopes(state);
            },
            [&](request_kind::DismissSigninBanner) {
                tarvex_core::models::dismiss_signin_banner(state.settings);
                return requests::save_settings(state);
            },
        },
        std::move(request));
}

// Window messages.

AppTask route(AppState& state, message::MainWindow routed) {
    auto found = state.main_windows.find(routed.id);
    if (found == state.main_windows.end()) {
        warn_unknown_window(routed.id);
        return none();
    }
    const WindowId id = routed.id;
    main_window::Update result =
        main_window::main_window_update(found->second, std::move(routed.message), state.sessions);
    AppTask own = std::move(result.task).map([id](main_window::Message message) {
        return AppMessage(message::MainWindow{std::move(message), id});
    });
    if (!result.request) return own;
    return batch({std::move(own), main_window_request(state, id, std::move(*result.request))});
}

AppTask route(AppState& state, message::Automations routed) {
    auto found = state.automations_windows.find(routed.id);
    if (found == state.automations_windows.end()) {
        warn_unknown_window(routed.id);
        return none();
    }
    const WindowId id = routed.id;
    automations::Update result =
        automations::automations_window_update(found->second, std::move(routed.message));
    AppTask own = std::move(result.task).map([id](automations::Message message) {
        return AppMessage(message::Automations{id, std::move(message)});
    });
    if (!result.request) return own;
    return batch({std::move(own), automations_request(state, std::move(*result.request))});
}

AppTask route(AppState& state, message::MapEditor routed) {
    auto found = state.map_editor_windows.find(routed.id);
    if (found == state.map_editor_windows.end()) {
        warn_unknown_window(routed.id);
        return none();
    }
    const WindowId id = routed.id;
    map_editor::Update result =
        map_editor::map_editor_update(found->second, std::move(routed.message));
    AppTask own = std::move(result.task).map([id](map_editor::Message message) {
        return AppMessage(message::MapEditor{std::move(message), id});
    });
    if (!result.request) return own;
    return batch({std::move(own), map_editor_request(state, std::move(*result.request))});
}

AppTask route(AppState& state, message::SettingsWindow routed) {
    auto found = state.settings_windows.find(routed.id);
    if (found == state.settings_windows.end()) {
        warn_unknown_window(routed.id);
        return none();
    }
    const WindowId id = routed.id;
    settings_window::Update result =
        settings_window::settings_window_update(found->second, std::move(routed.message));
    AppTask own = std::move(result.task).map([id](settings_window::Message message) {
        return AppMessage(message::SettingsWindow{std::move(message), id});
    });
    return batch(
        {std::move(own), requests::act_on_settings_outcome(state, id, std::move(result.outcome))});
}

// Window lifecycle.

AppTask open_main_window() {
    return window::open(main_window_settings(),
                        [](WindowId id) { return AppMessage(message::MainWindowOpened{id}); })
        .task;
}

AppTask handle(AppState& state, message::MainWindowOpened opened) {
    const WindowId id = opened.id;
    if (!state.main_windows.contains(id)) {
        state.main_windows.emplace(id, main_window::make_state(id, state.cloud.handle));
    }
    return batch({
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

AppTask handle(AppState&, message::OpenAutomationsWindow open) {
    return window::open(
               automations_window_settings(),
               [server = std::move(open.server_name), session = open.session](WindowId id) {
                   return AppMessage(message::AutomationsWindowOpened{server, id, session});
               })
        .task;
}

// The configuration the session connects with. A session whose `server.json` could not be
// read holds the empty record; one that was read always names a host.
std::optional<tarvex_core::session::config::ServerConfig>
session_server_config(const AppState& state, SessionId session) {
    const auto found = state.sessions.find(session);
    if (found == state.sessions.end() || !found->second.data.server_config) return std::nullopt;
    const auto& config = *found->second.data.server_config;
    if (config.host.empty()) return std::nullopt;
    return config;
}

AppTask handle(AppState& state, message::AutomationsWindowOpened opened) {
    const WindowId id = opened.id;
    automations::State window{.id = id,
                              .server_name = opened.server_name.str(),
                              .session = opened.session,
                              .cloud = state.cloud.handle,
                              .config = session_server_config(state, opened.session),
                              .advanced_scripting_features =
                                  state.settings.advanced_scripting_features,
                              .loaded = false};
    automations::Message first = automations::automations_window_load(window);
    state.automations_windows.insert_or_assign(id, std::move(window));
    std::vector<AppTask> messages;
    messages.push_back(send(message::Automations{id, std::move(first)}));
    for (automations::Message& startup : automations::startup_messages()) {
        messages.push_back(send(message::Automations{id, std::move(startup)}));
    }
    return batch(std::move(messages));
}

AppTask handle(AppState&, message::OpenMapEditorWindow open) {
    return window::open(map_editor_window_settings(),
                        [mapper = std::move(open.mapper),
                         server = std::move(open.server_name)](WindowId id) {
                            return AppMessage(message::MapEditorWindowOpened{mapper, server, id});
                        })
        .task;
}

AppTask handle(AppState& state, message::MapEditorWindowOpened opened) {
    const std::string server = opened.server_name.str();
    if (opened.mapper) {
        opened.mapper->set_disabled_areas(state.disabled_areas);
        hand_editor_map_scopes(*opened.mapper, state.map_scopes, server);
    }
    const std::optional<std::string>& dismissed = state.settings.dismissed_signin_banner_version;
    auto view = map_editor::editor_view_for(opened.mapper);
    state.map_editor_windows.insert_or_assign(
        opened.id, map_editor::State{.id = opened.id,
                                     .mapper = std::move(opened.mapper),
                                     .cloud = state.cloud.handle,
                                     .server_name = server,
                                     .map_scopes = state.map_scopes,
                                     .panes = map_editor::initial_panes(),
                                     .signin_banner_dismissed = dismissed == kProgramVersion,
                                     .copy_denied = false,
                                     .dialog = std::nullopt,
                                     .room_number = std::nullopt,
                                     .area = std::nullopt,
                                     .hovered_room = std::nullopt,
                                     .view = std::move(view)});
    return none();
}

AppTask handle(AppState& state, message::WindowClosed closed) {
    const WindowId id = closed.id;
    state.window_geometry.erase(id);
    std::erase(state.window_order, id);
    state.layout_windows.erase(id);
    if (state.pane_drag.phase != PaneDragPhase::None && state.pane_drag.source_window == id) {
        state.pane_drag.phase = PaneDragPhase::None;
    }
    auto main = state.main_windows.extract(id);
    if (!main.empty()) {
        const std::vector<SessionPaneId> leaves = main_window::collect_leaves(main.mapped());
        std::vector<SessionId> to_close;
        for (const SessionPaneId& leaf : leaves) {
            if (leaf.pane == tarvex_core::session::runtime::kMainPaneId) {
                to_close.push_back(leaf.session);
            }
        }
        std::sort(to_close.begin(), to_close.end());
        to_close.erase(std::unique(to_close.begin(), to_close.end()), to_close.end());
        for (SessionId session : to_close) {
            (void)remove_session_record(state.sessions, session);
        }
        AppTask layouts = sync_pane_layouts(state, to_close);
        for (const SessionPaneId& leaf : leaves) {
            if (leaf.pane == tarvex_core::session::runtime::kMainPaneId) continue;
            if (!state.sessions.contains(leaf.session)) continue;
            show_session_pane(state, leaf.session, leaf.pane,
                              tarvex_core::session::runtime::kMainPaneId);
        }
        if (!state.main_windows.empty()) return layouts;
        logging::info(kLog, "last main window closed; ending the application");
        return batch({std::move(layouts), AppTask(task::exit())});
    }
    if (state.automations_windows.erase(id) > 0) return none();
    if (state.settings_windows.erase(id) > 0) return none();
    state.map_editor_windows.erase(id);
    return none();
}

// Window events and the settings window.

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

AppTask handle(AppState& state, message::OpenSettingsWindow) {
    if (!state.settings_windows.empty()) {
        return window::gain_focus(state.settings_windows.begin()->first);
    }
    return window::open(settings_window_settings(),
                        [](WindowId id) { return AppMessage(message::SettingsWindowOpened{id}); })
        .task;
}

AppTask handle(AppState& state, message::SettingsWindowOpened opened) {
    state.settings_windows.insert_or_assign(
        opened.id, settings_window::make_state(opened.id, state.cloud.handle, state.settings));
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
    AppTask scopes = map_scope_event(state, session, traffic.event);
    AppTask forwarded = batch(
        {std::move(scopes),
         forward_to_session(state, session, record_message::Runtime{std::move(traffic.event)})});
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
    std::vector<AppTask> tasks;
    for (const auto& [id, editor] : state.map_editor_windows) {
        tasks.push_back(route(
            state, message::MapEditor{
                       map_editor::CurrentLocation{location.room_number, location.area}, id}));
    }
    return batch(std::move(tasks));
}

// Cloud and map preferences.

AppTask handle(AppState& state, message::CloudAccount result) {
    return handle_cloud_account_event(state, std::move(result.event));
}

AppTask handle(AppState& state, message::RefreshSessionTick) {
    return cloud_account::start_session_refresh_task(state.cloud.handle)
        .map([](cloud_account::CloudAccountEvent event) {
            return AppMessage(message::CloudAccount{std::move(event)});
        });
}

AppTask handle(AppState& state, message::HealthCheckTick) {
    return cloud_account::start_health_check_task(state.cloud.handle)
        .map([](cloud_account::CloudAccountEvent event) {
            return AppMessage(message::CloudAccount{std::move(event)});
        });
}

AppTask handle(AppState& state, message::FetchAreaPrefs) {
    return cloud_account::start_area_prefs_fetch(state.cloud.handle)
        .map([](cloud_account::CloudResult<std::vector<MapAreaPref>> result) {
            return AppMessage(message::AreaPrefsFetched{std::move(result)});
        });
}

// Merges the cloud's preferences into ours by change time; the local changes the cloud lacks
// go back to it.
AppTask handle(AppState& state, message::AreaPrefsFetched fetched) {
    if (!fetched.result) {
        logging::warn(kLog, "area-prefs fetch failed: {}",
                      cloud_account::cloud_error_text(fetched.result.error()));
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
    apply_disabled_areas(state);
    return batch({std::move(persist), push_area_prefs(state, pushes)});
}

AppTask handle(AppState& state, message::AreaPrefPushed pushed) {
    if (pushed.result) {
        state.area_prefs.insert_or_assign(pushed.area, *pushed.result);
        return persist_map_area_prefs(state);
    }
    if (pushed.result.error().kind == cloud_account::CloudErrorKind::NotFound) {
        state.missing_areas.insert(pushed.area);
        return none();
    }
    logging::warn(kLog, "area-prefs push for {} failed: {}",
                  tarvex_platform::uuid::format_uuid(pushed.area),
                  cloud_account::cloud_error_text(pushed.result.error()));
    return none();
}

AppTask handle(AppState&, message::Persisted persisted) {
    if (persisted.error)
        logging::error(kLog, "failed to persist {}: {}", persisted.what, *persisted.error);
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

AppTask handle(AppState&, message::OpenMainWindow) { return open_main_window(); }

AppTask handle(AppState& state, message::MainWindow routed) {
    return route(state, std::move(routed));
}
AppTask handle(AppState& state, message::Automations routed) {
    return route(state, std::move(routed));
}
AppTask handle(AppState& state, message::MapEditor routed) {
    return route(state, std::move(routed));
}
AppTask handle(AppState& state, message::SettingsWindow routed) {
    return route(state, std::move(routed));
}

} // namespace

AppTask handle_main_window_request(AppState& state, WindowId source, main_window::Request request) {
    return main_window_request(state, source, std::move(request));
}

AppTask handle_map_editor_request(AppState& state, map_editor::Request request) {
    return map_editor_request(state, std::move(request));
}

AppTask app_update(AppState& state, AppMessage message) {
    return std::visit([&](auto& inner) { return handle(state, std::move(inner)); }, message);
}

std::vector<std::pair<AreaId, bool>> update_area_prefs(std::map<AreaId, MapAreaPref>& prefs,
                                                       const std::set<AreaId>& disabled,
                                                       tarvex_platform::date_time::UtcTime now) {
    std::vector<std::pair<AreaId, bool>> changes;
    for (const AreaId& area : disabled) {
        auto [pref, added] = prefs.try_emplace(area, MapAreaPref{area, false, now});
        if (pref->second.disabled) continue;
        pref->second.disabled = true;
        pref->second.updated_at = now;
        changes.emplace_back(area, true);
    }
    for (auto& [area, pref] : prefs) {
        if (!pref.disabled || disabled.contains(area)) continue;
        pref.disabled = false;
        pref.updated_at = now;
        changes.emplace_back(area, false);
    }
    return changes;
}

} // namespace tarvex_ui::app
