#include "windows/map_editor/servers/server_scopes.hpp"

#include "map_keys/host_hints.hpp"
#include "mapper/mapper.hpp"
#include "view/editor_state.hpp"

#include <map>
#include <set>
#include <string>

namespace tarvex_ui::windows::map_editor {
namespace {

namespace map_keys = tarvex_records::map_keys;

const tarvex_maps::model::AreaIndex* scoped_area(const State& state, const AreaId& area,
                                                 tarvex_maps::model::SharedSnapshot& holder) {
    holder = editor_snapshot(state);
    return tarvex_mapview::view::loaded_area(holder, area);
}

} // namespace

map_keys::MapScopeChange server_scope_change(const ScopeTarget& target, std::string server,
                                             bool included) {
    if (target.kind == ScopeTarget::Kind::Atlas) {
        return map_keys::SetAtlasServer{target.id, std::move(server), included};
    }
    return map_keys::SetAreaServer{target.id, std::move(server), included};
}

std::optional<map_keys::MapScopeChange> associate_selected_area(State& state, const AreaId& area) {
    if (state.server_name.empty() || !editor_maps(state)) return std::nullopt;
    const tarvex_maps::mapper::MapStores& stores = editor_stores(state);
    if (stores.session_areas.contains(area) || stores.cloud_areas.contains(area)) {
        return std::nullopt;
    }
    tarvex_maps::model::SharedSnapshot holder;
    const auto* index = scoped_area(state, area, holder);
    std::optional<map_keys::MapScopeChange> change;
    if (index != nullptr && index->atlas_id) {
        const ScopeTarget folder{ScopeTarget::Kind::Atlas, *index->atlas_id};
        if (stores.cloud_atlases.contains(folder.id)) return std::nullopt;
        if (map_keys::scope_status(state.map_scopes, folder, state.server_name) !=
            map_keys::ScopeStatus::Unscoped) {
            return std::nullopt;
        }
        change = server_scope_change(folder, state.server_name, true);
    } else {
        const ScopeTarget map{ScopeTarget::Kind::Area, area};
        if (map_keys::scope_status(state.map_scopes, map, state.server_name) !=
            map_keys::ScopeStatus::Unscoped) {
            return std::nullopt;
        }
        change = server_scope_change(map, state.server_name, true);
    }
    map_keys::map_scopes_apply_change(state.map_scopes, *change);
    return change;
}

std::optional<map_keys::MapScopeChange> associate_created_area(State& state, const AreaId& area) {
    if (state.server_name.empty() || !editor_maps(state)) return std::nullopt;
    tarvex_maps::model::SharedSnapshot holder;
    const auto* index = scoped_area(state, area, holder);
    // A filed map follows its folder's ties.
    if (index != nullptr && index->atlas_id) return std::nullopt;
    const tarvex_maps::mapper::MapStores& stores = editor_stores(state);
    if (stores.session_areas.contains(area) || stores.cloud_areas.contains(area)) {
        return std::nullopt;
    }
    map_keys::MapScopeChange change =
        server_scope_change({ScopeTarget::Kind::Area, area}, state.server_name, true);
    map_keys::map_scopes_apply_change(state.map_scopes, change);
    return change;
}

std::optional<map_keys::MapScopeChange> associate_created_atlas(State& state,
                                                                const AtlasId& atlas) {
    if (state.server_name.empty() || !editor_maps(state)) return std::nullopt;
    if (editor_stores(state).cloud_atlases.contains(atlas)) return std::nullopt;
    map_keys::MapScopeChange change =
        server_scope_change({ScopeTarget::Kind::Atlas, atlas}, state.server_name, true);
    map_keys::map_scopes_apply_change(state.map_scopes, change);
    return change;
}

std::vector<map_keys::MapScopeChange>
apply_share_host_hints(State& state,
                       const std::vector<tarvex_cloud::shares::records::ShareGrantRow>& shares,
                       const std::vector<tarvex_cloud::map::Area>& areas) {
    std::vector<map_keys::ScopeServer> servers;
    for (const auto& server : state.servers) {
        servers.push_back({server.name, server.config.host, server.config.port});
    }
    std::map<AreaId, AtlasId> filed;
    for (const tarvex_cloud::map::Area& area : areas) {
        if (area.atlas_id) filed.emplace(area.id, *area.atlas_id);
    }
    // An entry stands once a share names its key, hints or not.
    std::map<AtlasId, std::vector<std::string>> folder_hints;
    std::map<AreaId, std::vector<std::string>> area_hints;
    for (const auto& row : shares) {
        const auto& grant = row.grant;
        std::vector<std::string>* hints = nullptr;
        if (grant.atlas_id) {
            hints = &folder_hints[*grant.atlas_id];
        } else if (grant.area_id) {
            const auto folder = filed.find(*grant.area_id);
            hints =
                folder != filed.end() ? &folder_hints[folder->second] : &area_hints[*grant.area_id];
        }
        if (hints != nullptr && grant.host_hints) {
            hints->insert(hints->end(), grant.host_hints->begin(), grant.host_hints->end());
        }
    }
    std::vector<map_keys::MapScopeChange> changes;
    for (const auto& [folder, hints] : folder_hints) {
        if (state.map_scopes.seen_atlases.contains(folder)) continue;
        if (map_keys::scope_servers(state.map_scopes, {ScopeTarget::Kind::Atlas, folder}).empty()) {
            std::set<std::string> matched = map_keys::match_host_hints(hints, servers);
            if (!matched.empty())
                changes.push_back(map_keys::SetAtlasScope{folder, std::move(matched)});
        }
        changes.push_back(map_keys::MarkAtlasSeen{folder});
    }
    for (const auto& [area, hints] : area_hints) {
        if (!map_keys::scope_servers(state.map_scopes, {ScopeTarget::Kind::Area, area}).empty()) {
            continue;
        }
        std::set<std::string> matched = map_keys::match_host_hints(hints, servers);
        if (!matched.empty()) changes.push_back(map_keys::SetAreaScope{area, std::move(matched)});
    }
    for (const map_keys::MapScopeChange& change : changes) {
        map_keys::map_scopes_apply_change(state.map_scopes, change);
    }
    return changes;
}

void map_scopes_changed(State& state, map_keys::MapScopes scopes) {
    state.map_scopes = std::move(scopes);
    if (!state.dialog) return;
    if (auto* dialog = std::get_if<dialogs::ServerScopesDialog>(&*state.dialog)) {
        dialog->shown_on = map_keys::scope_servers(state.map_scopes, dialog->target);
    }
}

} // namespace tarvex_ui::windows::map_editor
