#include "app/area_prefs.hpp"

#include "app/requests/settings_window.hpp"
#include "cloud_api/account_client.hpp"
#include "components/cloud_call/cloud_call.hpp"
#include "sessions/session_maps.hpp"
#include "task/send.hpp"

namespace tarvex_ui::app {
namespace {

namespace task = tarvex_toolkit::task;
using tarvex_records::settings::MapAreaPref;

// The mappers that take the switched-off areas: the sessions' and the map editors'.
struct DisabledAreaMappers {
    std::vector<tarvex_core::session::runtime::SharedMapper> sessions;
    std::vector<windows::map_editor::SharedMapperHandle> editors;

    bool send(const std::set<AreaId>& areas) const {
        for (const auto& mapper : sessions)
            sessions::set_session_disabled_areas(*mapper, areas);
        for (const auto& editor : editors)
            editor->set_disabled_areas(areas);
        return true;
    }
};

} // namespace

// The area preferences live in the settings file.
AppTask persist_map_area_prefs(AppState& state) { return requests::save_settings(state); }

AppTask apply_disabled_areas(const AppState& state) {
    DisabledAreaMappers mappers;
    for (const auto& [id, record] : state.sessions) {
        if (auto mapper = session_mapper(record)) mappers.sessions.push_back(std::move(mapper));
    }
    for (const auto& [id, editor] : windows_of<windows::map_editor::State>(state)) {
        if (const auto& mapper = windows::map_editor::editor_mapper(editor)) {
            mappers.editors.push_back(mapper);
        }
    }
    if (mappers.sessions.empty() && mappers.editors.empty()) return {};
    // The mappers take every set, so nothing is refused.
    return task::send_to("apply disabled areas", std::move(mappers),
                         std::vector<std::set<AreaId>>{state.disabled_areas}, [] {});
}

AppTask fetch_area_prefs(const AppState& state) {
    return start_area_prefs_fetch(state.cloud.handle)
        .map([](cloud_account::CloudResult<std::vector<MapAreaPref>> result) {
            return AppMessage(message::AreaPrefsFetched{std::move(result)});
        });
}

AppTask push_area_prefs(const AppState& state,
                        const std::vector<std::pair<AreaId, bool>>& changes) {
    std::vector<AppTask> pushes;
    for (const auto& change : changes) {
        const auto found = state.area_prefs.find(change.first);
        if (found == state.area_prefs.end()) continue;
        pushes.push_back(components::cloud_call_task<AppMessage>(
            state.cloud.handle, "push_area_pref",
            [pref = found->second](const tarvex_cloud::cloud_api::CloudApiClient& client) {
                return tarvex_cloud::cloud_api::area_pref_push(client, pref.area_id, pref.disabled);
            },
            [area = change.first](
                cloud_account::CloudResult<tarvex_cloud::cloud_api::AreaPref> result) {
                return AppMessage(message::AreaPrefPushed{std::move(result), area});
            }));
    }
    return task::batch(std::move(pushes));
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
