#include "app/area_prefs.hpp"
#include "app/map_scope_updates.hpp"
#include "app/requests/requests.hpp"
#include "app/requests/settings_window.hpp"
#include "sessions/session_maps.hpp"
#include "variant/overloaded.hpp"
#include "windows/map_editor/request.hpp"
#include "windows/map_editor/window.hpp"
#include "windows/settings/window.hpp"

#include <cassert>
#include <chrono>

namespace tarvex_ui::app::requests {
namespace {

namespace task = tarvex_toolkit::task;
namespace map_editor = windows::map_editor;
namespace settings_window = windows::settings;
namespace runtime_event = tarvex_core::session::runtime::event;

// Whether the editor shows the maps of `mapper`.
bool edits_maps_of(const map_editor::State& editor,
                   const tarvex_core::session::runtime::SharedMapper& mapper) {
    const auto& shown = map_editor::editor_mapper(editor);
    return mapper && shown && shown->maps() == mapper;
}

// Sent, not handled here: the editor hears of it as the next message, as it would from the
// application.
AppTask locate_in_editor(WindowId editor, const runtime_event::MapRoom& room) {
    return task::done<AppMessage>(
        message::Window{editor, map_editor::current_location(room.room_number, room.area)});
}

} // namespace

AppTask handle_request(AppState& state, WindowId, map_editor::Request request) {
    namespace request_kind = map_editor::request;
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](request_kind::OpenAccountSettings) {
                std::vector<AppTask> tasks;
                auto settings = windows_of<settings_window::State>(state);
                if (!settings.empty()) {
                    tasks.push_back(task::done(AppMessage(message::Window{
                        (*settings.begin()).first, settings_window::select_account_section()})));
                }
                tasks.push_back(
                    task::done(AppMessage(message::OpenWindow{settings_window::Open{}})));
                return task::batch(std::move(tasks));
            },
            [&](request_kind::SetDisabledAreas areas) {
                assert(state.services.now && "the application is given its clock");
                const auto now =
                    std::chrono::time_point_cast<std::chrono::nanoseconds>(state.services.now());
                const auto changes = update_area_prefs(state.area_prefs, areas.areas, now);
                for (const auto& change : changes) {
                    state.missing_areas.erase(change.first);
                }
                state.disabled_areas = std::move(areas.areas);
                AppTask persist = persist_map_area_prefs(state);
                AppTask apply = apply_disabled_areas(state);
                if (!state.cloud.handle.account.load()->signed_in) {
                    return task::batch<AppMessage>({std::move(persist), std::move(apply)});
                }
                return task::batch<AppMessage>(
                    {std::move(persist), std::move(apply), push_area_prefs(state, changes)});
            },
            [&](request_kind::ChangeMapScopes changes) {
                for (const auto& change : changes.changes) {
                    tarvex_records::map_keys::map_scopes_apply_change(state.map_scopes, change);
                }
                return write_map_scopes(state);
            },
            [&](request_kind::DismissSigninBanner) {
                tarvex_records::settings::dismiss_signin_banner(state.settings);
                return save_settings(state);
            },
        },
        std::move(request));
}

AppTask open_window(AppState&, map_editor::Open open) {
    return open_desktop_window(std::move(open));
}

// The editor takes the map scopes of its server and the switched-off areas, and opens where
// the player of its session is.
AppTask window_opened(AppState& state, WindowId id, const map_editor::Open& open) {
    std::vector<AppTask> tasks;
    if (open.mapper) {
        tasks.push_back(
            hand_editor_map_scopes(open.mapper, state.map_scopes, open.server_name.str()));
    }
    tasks.push_back(apply_disabled_areas(state));
    const auto* editor = window_state<map_editor::State>(state, id);
    for (const auto& [session, record] : state.sessions) {
        if (editor == nullptr || !record.location) continue;
        if (edits_maps_of(*editor, session_mapper(record))) {
            tasks.push_back(locate_in_editor(id, *record.location));
            break;
        }
    }
    return task::batch(std::move(tasks));
}

AppTask locate_in_editors(AppState& state, SessionId session, const runtime_event::MapRoom& room) {
    const auto found = state.sessions.find(session);
    if (found == state.sessions.end()) return {};
    found->second.location = room;
    const auto mapper = session_mapper(found->second);
    std::vector<WindowId> editors;
    for (const auto& [id, editor] : windows_of<map_editor::State>(state)) {
        if (edits_maps_of(editor, mapper)) editors.push_back(id);
    }
    std::vector<AppTask> tasks;
    for (const WindowId id : editors)
        tasks.push_back(locate_in_editor(id, room));
    return task::batch(std::move(tasks));
}

} // namespace tarvex_ui::app::requests
