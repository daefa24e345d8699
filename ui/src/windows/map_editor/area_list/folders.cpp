#include "windows/map_editor/area_list/folders.hpp"

#include "logging/log.hpp"
#include "mapper/mapper.hpp"
#include "script_packages/package_names.hpp"
#include "text/utf8.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/area_list/area_list_groups.hpp"
#include "windows/map_editor/area_list/managed_areas.hpp"
#include "windows/map_editor/area_list/tasks.hpp"
#include "windows/map_editor/server_scopes.hpp"
#include "windows/map_editor/tasks.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tarvex_ui::windows::map_editor::area_list {
namespace {

namespace mapper = tarvex_maps::mapper;
namespace map_keys = tarvex_records::map_keys;

const tarvex_platform::logging::Target kFolderLog{"tarvex_ui::windows::map_editor::area_list"};

template <typename Dialog> Dialog* open_dialog(State& state) {
    return state.dialog ? std::get_if<Dialog>(&*state.dialog) : nullptr;
}

std::string trimmed(std::string_view text) {
    return std::string(tarvex_platform::text::trim_white_space(text));
}

std::shared_ptr<mapper::Mapper> shared_maps(const State& state) {
    return state.view ? state.view->mapper : nullptr;
}

Update scope_change(std::optional<map_keys::MapScopeChange> change) {
    if (!change) return {};
    return {.task = {}, .request = request::ChangeMapScopes{{std::move(*change)}}};
}

// The folder list as the storage has it.
Update relist(const State& state) {
    auto maps = shared_maps(state);
    if (!maps) return {};
    return {.task = list_atlases(std::move(maps), state.sync_generation_seen.value_or(0)),
            .request = {}};
}

} // namespace

void open_new_area(State& state, std::optional<AtlasId> folder) {
    state.dialog = dialogs::NewAreaDialog{.name = {}, .error = std::nullopt, .folder = folder};
}

void new_area_name_changed(State& state, std::string text) {
    if (auto* dialog = open_dialog<dialogs::NewAreaDialog>(state)) dialog->name = std::move(text);
}

Update create_area(State& state) {
    const auto* dialog = open_dialog<dialogs::NewAreaDialog>(state);
    auto maps = shared_maps(state);
    if (dialog == nullptr || !maps) return {};
    std::string name = trimmed(dialog->name);
    if (name.empty()) return {};
    return {.task = create_area_task(std::move(maps), std::move(name), dialog->folder),
            .request = {}};
}

Update area_created(State& state, AreaCreated created) {
    take_published(state, std::move(created.after));
    if (!created.result) {
        if (auto* dialog = open_dialog<dialogs::NewAreaDialog>(state)) {
            dialog->error = std::move(created.result.error());
        }
        return {};
    }
    // Only the dialog that asked closes: another opened meanwhile keeps what was typed in it,
    // and the new map shows once it is gone.
    std::optional<map_keys::MapScopeChange> tie = associate_created_area(state, *created.result);
    Update shown;
    if (open_dialog<dialogs::NewAreaDialog>(state) != nullptr || !state.dialog) {
        state.dialog.reset();
        shown = map_editor_update(state, SelectArea{*created.result});
    } else {
        state.pending_area = *created.result;
    }
    if (!tie) return shown;
    std::vector<map_keys::MapScopeChange> changes{std::move(*tie)};
    if (shown.request) {
        if (auto* more = std::get_if<request::ChangeMapScopes>(&*shown.request)) {
            std::ranges::move(more->changes, std::back_inserter(changes));
        }
    }
    shown.request = request::ChangeMapScopes{std::move(changes)};
    return shown;
}

void open_new_atlas(State& state) {
    const bool signed_in = state.account->signed_in;
    state.dialog = dialogs::NewFolderDialog{
        .name = {}, .error = std::nullopt, .save_local = !signed_in, .cloud_available = signed_in};
}

void new_atlas_name_changed(State& state, std::string text) {
    if (auto* dialog = open_dialog<dialogs::NewFolderDialog>(state)) dialog->name = std::move(text);
}

void set_new_atlas_local(State& state, bool local) {
    if (auto* dialog = open_dialog<dialogs::NewFolderDialog>(state)) {
        dialog->save_local = local || !dialog->cloud_available;
    }
}

Update create_atlas(State& state) {
    const auto* dialog = open_dialog<dialogs::NewFolderDialog>(state);
    auto maps = shared_maps(state);
    if (dialog == nullptr || !maps) return {};
    std::string name = trimmed(dialog->name);
    if (name.empty()) return {};
    return {.task = create_atlas_task(std::move(maps), std::move(name), dialog->save_local),
            .request = {}};
}

Update atlas_created(State& state, AtlasCreated created) {
    if (!created.result) {
        if (auto* dialog = open_dialog<dialogs::NewFolderDialog>(state)) {
            dialog->error = std::move(created.result.error());
        }
        return {};
    }
    state.dialog.reset();
    state.area_list.collapsed.erase(AreaListSectionKey::folder(*created.result));
    Update update = scope_change(associate_created_atlas(state, *created.result));
    update.task = relist(state).task;
    return update;
}

void start_rename_atlas(State& state, const AtlasId& atlas) {
    const auto& folders = state.area_list.folders;
    const auto found = std::ranges::find(folders, atlas, &tarvex_cloud::map::AtlasListItem::id);
    state.area_list.folder_rename =
        AtlasRename{.atlas = atlas, .text = found == folders.end() ? std::string() : found->name};
}

void rename_atlas_input_changed(State& state, std::string text) {
    if (state.area_list.folder_rename) state.area_list.folder_rename->text = std::move(text);
}

Update commit_rename_atlas(State& state) {
    std::optional<AtlasRename> rename = std::exchange(state.area_list.folder_rename, std::nullopt);
    if (!rename) return {};
    std::string name = trimmed(rename->text);
    auto maps = shared_maps(state);
    if (name.empty() || !maps) return {};
    for (auto& folder : state.area_list.folders) {
        if (folder.id == rename->atlas) folder.name = name;
    }
    return {.task = rename_atlas_task(std::move(maps), rename->atlas, std::move(name)),
            .request = {}};
}

void request_delete_atlas(State& state, const AtlasId& atlas) {
    const auto& folders = state.area_list.folders;
    const auto found = std::ranges::find(folders, atlas, &tarvex_cloud::map::AtlasListItem::id);
    if (found == folders.end()) return;
    state.dialog = dialogs::DeleteFolderDialog{
        .folder_name = found->name,
        .map_count = static_cast<std::uint64_t>(std::max<std::int64_t>(found->area_count, 0)),
        .folder_id = atlas};
}

Update confirm_delete_atlas(State& state) {
    auto dialog = std::exchange(state.dialog, std::nullopt);
    const auto* asked = dialog ? std::get_if<dialogs::DeleteFolderDialog>(&*dialog) : nullptr;
    auto maps = shared_maps(state);
    if (asked == nullptr || !maps) return {};
    std::erase_if(state.area_list.folders,
                  [&](const auto& folder) { return folder.id == asked->folder_id; });
    state.area_list.collapsed.erase(AreaListSectionKey::folder(asked->folder_id));
    return {.task = delete_atlas_task(std::move(maps), asked->folder_id), .request = {}};
}

Update atlas_change_failed(State& state, std::string_view what, std::optional<std::string> error) {
    if (!error) return {};
    tarvex_platform::logging::warn(kFolderLog, "map editor: atlas {} failed: {}", what, *error);
    return relist(state);
}

void open_move_area(State& state, const AreaId& area) {
    const mapper::Mapper* maps = editor_maps(state);
    const auto& snapshot = editor_snapshot(state);
    if (maps == nullptr || !snapshot) return;
    const auto* owned = own_area(*snapshot, area);
    if (owned == nullptr) return;
    const bool cloud = maps->backend()->cloud_area_ids().contains(area);
    auto folders =
        collect_folders_by_membership(state.area_list.folders, state.area_list.cloud_atlas_ids,
                                      cloud ? Membership::Inside : Membership::Outside);
    std::ranges::stable_sort(folders, [](const auto& a, const auto& b) {
        return tarvex_records::script_packages::to_unicode_lowercase(a.second) <
               tarvex_records::script_packages::to_unicode_lowercase(b.second);
    });
    state.dialog = dialogs::MoveToFolderDialog{.area_name = owned->name,
                                               .folders = std::move(folders),
                                               .area_id = area,
                                               .current_folder = owned->atlas_id};
}

Update move_area(State& state, const MoveArea& moved) {
    state.dialog.reset();
    auto maps = shared_maps(state);
    const auto& snapshot = editor_snapshot(state);
    if (!maps || !snapshot || own_area(*snapshot, moved.area) == nullptr) return {};
    return {.task = write_areas(std::move(maps),
                                area_write::Move{.area = moved.area, .atlas = moved.atlas}),
            .request = {}};
}

} // namespace tarvex_ui::windows::map_editor::area_list
