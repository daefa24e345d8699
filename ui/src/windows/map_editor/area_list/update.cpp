#include "windows/map_editor/area_list/update.hpp"

#include "logging/log.hpp"
#include "mapper/mapper.hpp"
#include "text/utf8.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/area_choice.hpp"
#include "windows/map_editor/inspector/update.hpp"

#include <utility>

namespace tarvex_ui::windows::map_editor::area_list {
namespace {

namespace mapper = tarvex_maps::mapper;
namespace view = tarvex_mapview::view;

const tarvex_platform::logging::Target kAreaListLog{"tarvex_ui::windows::map_editor::area_list"};

// The user's own map: no access record, or one that says so. Others' maps are not renamed
// or deleted from here.
const tarvex_maps::model::AreaIndex* owned_area(const AreaId& area,
                                                const tarvex_maps::model::MapperSnapshot& now) {
    const auto found = now.areas.find(area);
    if (found == now.areas.end()) return nullptr;
    const auto& access = found->second->access;
    return !access || access->is_owner ? found->second.get() : nullptr;
}

} // namespace

void toggle_group(State& state, const AreaListSectionKey& key) {
    auto& collapsed = state.area_list.collapsed;
    if (collapsed.erase(key) == 0) collapsed.insert(key);
}

void start_rename_area(State& state, const AreaId& area) {
    mapper::Mapper* maps = editor_maps(state);
    if (maps == nullptr) return;
    const auto snapshot = maps->snapshot();
    if (const auto* owned = owned_area(area, *snapshot)) {
        state.area_list.rename = AreaRename{.area = area, .text = owned->name};
    }
}

void rename_area_input_changed(State& state, std::string text) {
    if (state.area_list.rename) state.area_list.rename->text = std::move(text);
}

void commit_rename_area(State& state) {
    std::optional<AreaRename> rename = std::exchange(state.area_list.rename, std::nullopt);
    mapper::Mapper* maps = editor_maps(state);
    if (!rename || maps == nullptr) return;
    const std::string_view name = tarvex_platform::text::trim_white_space(rename->text);
    if (name.empty() || owned_area(rename->area, *maps->snapshot()) == nullptr) return;
    mapper::mapper_rename_area(*maps, rename->area, std::string(name));
    state.inspector_area_rev = shown_area_revision(state);
}

void request_delete_area(State& state, const AreaId& area) {
    mapper::Mapper* maps = editor_maps(state);
    if (maps == nullptr) return;
    const auto snapshot = maps->snapshot();
    const auto* owned = owned_area(area, *snapshot);
    if (owned == nullptr) return;
    state.dialog = dialogs::DeleteAreaDialog{
        .area_name = owned->name, .room_count = owned->rooms.size(), .area_id = area};
}

void confirm_delete_area(State& state) {
    auto dialog = std::exchange(state.dialog, std::nullopt);
    const auto* asked = dialog ? std::get_if<dialogs::DeleteAreaDialog>(&*dialog) : nullptr;
    mapper::Mapper* maps = editor_maps(state);
    if (asked == nullptr || maps == nullptr) return;
    if (owned_area(asked->area_id, *maps->snapshot()) == nullptr) return;
    mapper::mapper_delete_area(*maps, asked->area_id);
    commands::edit_history_clear(state.history);
    if (state.view) {
        // The editor shows the default map afterwards, whichever map was deleted.
        const auto snapshot = maps->snapshot();
        const auto next = pick_default_area(*snapshot, maps->backend()->session_area_ids());
        view::map_view_set_area(*state.view, next);
        state.view->hovered_room.reset();
        if (!shown_area_editable(state)) state.view->tool = view::MapTool::Select;
    }
    state.inspector_area_rev = shown_area_revision(state);
    inspector::inspector_sync(state);
}

Update atlas_list_loaded(State& state, AtlasListLoaded loaded) {
    state.area_list.cloud_atlas_ids = std::move(loaded.cloud_atlas_ids);
    if (!loaded.folders) {
        if (loaded.signed_out) {
            state.area_list.folders.clear();
        } else {
            tarvex_platform::logging::warn(kAreaListLog, "map editor: atlas list fetch failed: {}",
                                           loaded.error);
        }
        return {};
    }
    std::vector<tarvex_records::map_keys::MapScopeChange> changes;
    for (const auto& folder : *loaded.folders) {
        if (folder.is_owner && !state.map_scopes.seen_atlases.contains(folder.id)) {
            changes.emplace_back(tarvex_records::map_keys::MarkAtlasSeen{folder.id});
        }
    }
    state.area_list.folders = std::move(*loaded.folders);
    if (changes.empty()) return {};
    return {.task = {}, .request = request::ChangeMapScopes{std::move(changes)}};
}

void area_list_loaded(State& state, AreaListLoaded loaded) {
    using tarvex_cloud::cloud_api::cloud_error_text;
    if (loaded.shares) {
        state.received_shares = received_share_index(*loaded.shares);
    } else {
        tarvex_platform::logging::warn(kAreaListLog, "map editor: received-grants fetch failed: {}",
                                       cloud_error_text(loaded.shares.error()));
    }
    if (!loaded.areas) {
        tarvex_platform::logging::warn(kAreaListLog, "map editor: area-list fetch failed: {}",
                                       cloud_error_text(loaded.areas.error()));
        return;
    }
    state.area_family_tokens.clear();
    for (auto& area : *loaded.areas) {
        if (area.family_token)
            state.area_family_tokens.emplace(area.id, std::move(*area.family_token));
    }
}

} // namespace tarvex_ui::windows::map_editor::area_list
