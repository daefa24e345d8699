#include "windows/map_editor/area_list/update.hpp"

#include "logging/log.hpp"
#include "mapper/mapper.hpp"
#include "text/utf8.hpp"
#include "variant/overloaded.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/area_choice.hpp"
#include "windows/map_editor/area_list/folders.hpp"
#include "windows/map_editor/area_list/rows.hpp"
#include "windows/map_editor/area_list/view.hpp"
#include "windows/map_editor/commands/edit_history.hpp"
#include "windows/map_editor/copy_links.hpp"
#include "windows/map_editor/inspector/update.hpp"
#include "windows/map_editor/server_scopes.hpp"

#include <cmath>
#include <utility>

namespace tarvex_ui::windows::map_editor::area_list {
namespace {

namespace mapper = tarvex_maps::mapper;
namespace view = tarvex_mapview::view;

const tarvex_platform::logging::Target kAreaListLog{"tarvex_ui::windows::map_editor::area_list"};

// A map the user may rename or delete: the user's own (no access record, or one that says
// so), or one the user administers. Others' maps are not renamed or deleted from here.
const tarvex_maps::model::AreaIndex* managed_area(const AreaId& area,
                                                  const tarvex_maps::model::MapperSnapshot& now) {
    const auto found = now.areas.find(area);
    if (found == now.areas.end()) return nullptr;
    const auto& access = found->second->access;
    return !access || access->is_owner || access->can_admin ? found->second.get() : nullptr;
}

Update with_request(Request request) { return {.task = {}, .request = std::move(request)}; }

Update select_area(State& state, const AreaId& area) {
    if (!state.view || state.view->area == area) return {};
    view::map_view_set_area(*state.view, area);
    // Undo and redo do not cross areas.
    commands::edit_history_clear(state.history);
    if (!shown_area_editable(state)) state.view->tool = view::MapTool::Select;
    inspector::inspector_sync(state);
    auto change = associate_selected_area(state, area);
    if (!change) return {};
    return with_request(request::ChangeMapScopes{{std::move(*change)}});
}

Update disabled_areas_now(State& state, const mapper::Mapper& maps) {
    take_written(state, maps);
    const auto disabled = mapper::mapper_disabled_areas(maps);
    return with_request(request::SetDisabledAreas{{disabled.begin(), disabled.end()}});
}

Update toggle_area_active(State& state, const AreaId& area) {
    mapper::Mapper* maps = editor_maps(state);
    if (maps == nullptr) return {};
    mapper::mapper_set_area_active(*maps, area, !mapper::mapper_is_area_active(*maps, area));
    return disabled_areas_now(state, *maps);
}

Update use_only_area(State& state, const AreaId& area) {
    mapper::Mapper* maps = editor_maps(state);
    if (maps == nullptr) return {};
    const auto snapshot = maps->snapshot();
    for (const AreaId& copy : connected_areas(*snapshot, state.area_family_tokens, area)) {
        mapper::mapper_set_area_active(*maps, copy, copy == area);
    }
    return disabled_areas_now(state, *maps);
}

// The received shares' host hints tie the shared maps to servers through the application.
Update share_list_loaded(State& state, AreaListLoaded loaded) {
    // A fetch begun before the last applied one would bring back what that one removed.
    if (loaded.generation < state.area_list.areas_generation) return {};
    state.area_list.areas_generation = loaded.generation;
    std::vector<tarvex_records::map_keys::MapScopeChange> changes;
    if (loaded.shares && loaded.areas) {
        changes = apply_share_host_hints(state, *loaded.shares, *loaded.areas);
    }
    area_list_loaded(state, std::move(loaded));
    if (changes.empty()) return Update{};
    return with_request(request::ChangeMapScopes{std::move(changes)});
}

// The list's width is kept beside its scroll: the rows that wrap are measured at it.
void list_scrolled(State& state, const tarvex_toolkit::lists::ListEvent& event) {
    AreaListState& list = state.area_list;
    if (const auto* resized = std::get_if<tarvex_toolkit::lists::list_event::Resized>(&event)) {
        list.width = std::isfinite(resized->size.width) && resized->size.width > 0
                         ? resized->size.width
                         : 0;
    }
    list.scroll = tarvex_toolkit::lists::scrolled(list.scroll, event, *area_list_rows(state)->layout);
}

// The renamed row in view, so that its input can take the focus.
void reveal_rename(State& state) {
    const auto rows = area_list_rows(state);
    for (std::size_t index = 0; index < rows->rows.size(); ++index) {
        const AreaListRow::Kind kind = rows->rows[index].kind;
        if (kind == AreaListRow::Kind::AreaRename || kind == AreaListRow::Kind::FolderRename) {
            state.area_list.scroll =
                tarvex_toolkit::lists::revealed(state.area_list.scroll, index, *rows->layout);
            return;
        }
    }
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
    if (const auto* managed = managed_area(area, *snapshot)) {
        state.area_list.rename = AreaRename{.area = area, .text = managed->name};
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
    if (name.empty() || managed_area(rename->area, *maps->snapshot()) == nullptr) return;
    mapper::mapper_rename_area(*maps, rename->area, std::string(name));
    take_written(state, *maps);
    state.inspector_area_rev = shown_area_revision(state);
}

void request_delete_area(State& state, const AreaId& area) {
    mapper::Mapper* maps = editor_maps(state);
    if (maps == nullptr) return;
    const auto snapshot = maps->snapshot();
    const auto* managed = managed_area(area, *snapshot);
    if (managed == nullptr) return;
    state.dialog = dialogs::DeleteAreaDialog{
        .area_name = managed->name, .room_count = managed->rooms.size(), .area_id = area};
}

void confirm_delete_area(State& state) {
    auto dialog = std::exchange(state.dialog, std::nullopt);
    const auto* asked = dialog ? std::get_if<dialogs::DeleteAreaDialog>(&*dialog) : nullptr;
    mapper::Mapper* maps = editor_maps(state);
    if (asked == nullptr || maps == nullptr) return;
    if (managed_area(asked->area_id, *maps->snapshot()) == nullptr) return;
    mapper::mapper_delete_area(*maps, asked->area_id);
    take_written(state, *maps);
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
    if (loaded.generation < state.area_list.folders_generation) return {};
    state.area_list.folders_generation = loaded.generation;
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

Update area_list_update(State& state, AreaListMessage message) {
    using tarvex_platform::variant::Overloaded;
    return std::visit(
        Overloaded{
            [&](const SelectArea& selected) { return select_area(state, selected.area); },
            [&](const ToggleAreaActive& toggled) {
                return toggle_area_active(state, toggled.area);
            },
            [&](const UseOnlyArea& only) { return use_only_area(state, only.area); },
            [&](const ToggleGroup& toggled) {
                toggle_group(state, toggled.key);
                return Update{};
            },
            [&](SetShowAllAtlases chosen) {
                state.area_list.show_all_atlases = chosen.shown == SetShowAllAtlases::Shown::All;
                return Update{};
            },
            [&](const StartRenameArea& started) {
                start_rename_area(state, started.area);
                reveal_rename(state);
                return Update{.task = tarvex_toolkit::task::Task<Message>(
                                  tarvex_toolkit::task::focus(rename_input_id(started.area))),
                              .request = {}};
            },
            [&](RenameAreaInputChanged& changed) {
                rename_area_input_changed(state, std::move(changed.text));
                return Update{};
            },
            [&](CommitRenameArea) {
                commit_rename_area(state);
                return Update{};
            },
            [&](const RequestDeleteArea& asked) {
                request_delete_area(state, asked.area);
                return Update{};
            },
            [&](ConfirmDeleteArea) {
                confirm_delete_area(state);
                return Update{};
            },
            [&](AtlasListLoaded& loaded) { return atlas_list_loaded(state, std::move(loaded)); },
            [&](AreaListLoaded& loaded) { return share_list_loaded(state, std::move(loaded)); },
            [&](OpenNewArea) {
                open_new_area(state, std::nullopt);
                return Update{};
            },
            [&](const OpenNewAreaInAtlas& open) {
                open_new_area(state, open.atlas);
                return Update{};
            },
            [&](NewAreaNameChanged& changed) {
                new_area_name_changed(state, std::move(changed.text));
                return Update{};
            },
            [&](CreateArea) { return create_area(state); },
            [&](AreaCreated& created) { return area_created(state, std::move(created)); },
            [&](OpenNewAtlas) {
                open_new_atlas(state);
                return Update{};
            },
            [&](NewAtlasNameChanged& changed) {
                new_atlas_name_changed(state, std::move(changed.text));
                return Update{};
            },
            [&](SetNewAtlasLocal chosen) {
                set_new_atlas_local(state, chosen.local);
                return Update{};
            },
            [&](CreateAtlas) { return create_atlas(state); },
            [&](AtlasCreated& created) { return atlas_created(state, std::move(created)); },
            [&](const StartRenameAtlas& started) {
                start_rename_atlas(state, started.atlas);
                reveal_rename(state);
                return Update{
                    .task = tarvex_toolkit::task::Task<Message>(
                        tarvex_toolkit::task::focus(folder_rename_input_id(started.atlas))),
                    .request = {}};
            },
            [&](RenameAtlasInputChanged& changed) {
                rename_atlas_input_changed(state, std::move(changed.text));
                return Update{};
            },
            [&](CommitRenameAtlas) { return commit_rename_atlas(state); },
            [&](AtlasRenamed& renamed) {
                return atlas_change_failed(state, "rename", std::move(renamed.error));
            },
            [&](const RequestDeleteAtlas& asked) {
                request_delete_atlas(state, asked.atlas);
                return Update{};
            },
            [&](ConfirmDeleteAtlas) { return confirm_delete_atlas(state); },
            [&](AtlasDeleted& deleted) {
                return atlas_change_failed(state, "delete", std::move(deleted.error));
            },
            [&](const OpenMoveArea& open) {
                open_move_area(state, open.area);
                return Update{};
            },
            [&](const MoveArea& moved) {
                move_area(state, moved);
                return Update{};
            },
            [&](const AreaListScrolled& scrolled) {
                list_scrolled(state, scrolled.event);
                return Update{};
            },
        },
        message);
}

} // namespace tarvex_ui::windows::map_editor::area_list
