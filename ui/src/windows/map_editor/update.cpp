#include "windows/map_editor/update.hpp"

#include "mapper/mapper.hpp"
#include "variant/overloaded.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/area_list/folders.hpp"
#include "windows/map_editor/area_list/update.hpp"
#include "windows/map_editor/canvas_actions.hpp"
#include "windows/map_editor/copy_links.hpp"
#include "windows/map_editor/dialogs/area_share.hpp"
#include "windows/map_editor/dialogs/copying.hpp"
#include "windows/map_editor/dialogs/secrets.hpp"
#include "windows/map_editor/dialogs/sharing.hpp"
#include "windows/map_editor/edits.hpp"
#include "windows/map_editor/inspector/update.hpp"
#include "windows/map_editor/map_canvas.hpp"
#include "windows/map_editor/server_scopes.hpp"
#include "windows/map_editor/tasks.hpp"

namespace tarvex_ui::windows::map_editor {
namespace {

namespace view = tarvex_mapview::view;
namespace mapper = tarvex_maps::mapper;

// How long the "copying not allowed" notice stays.
constexpr std::chrono::seconds kCopyNoticeTime{5};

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

void set_tool(State& state, MapTool tool) {
    if (!state.view) return;
    if (tool != MapTool::Select && !shown_area_editable(state)) return;
    state.view->tool = tool;
}

Update disabled_areas_now(const mapper::Mapper& maps) {
    const auto disabled = mapper::mapper_disabled_areas(maps);
    return with_request(request::SetDisabledAreas{{disabled.begin(), disabled.end()}});
}

Update toggle_area_active(State& state, const AreaId& area) {
    mapper::Mapper* maps = editor_maps(state);
    if (maps == nullptr) return {};
    mapper::mapper_set_area_active(*maps, area, !mapper::mapper_is_area_active(*maps, area));
    return disabled_areas_now(*maps);
}

Update use_only_area(State& state, const AreaId& area) {
    mapper::Mapper* maps = editor_maps(state);
    if (maps == nullptr) return {};
    const auto snapshot = maps->snapshot();
    for (const AreaId& copy : connected_areas(*snapshot, state.area_family_tokens, area)) {
        mapper::mapper_set_area_active(*maps, copy, copy == area);
    }
    return disabled_areas_now(*maps);
}

void forget_old_copy_notice(State& state, std::chrono::steady_clock::time_point now) {
    if (!state.copy_refused) return;
    if (!state.copy_refused->seen_at) {
        state.copy_refused->seen_at = now;
        return;
    }
    if (now - *state.copy_refused->seen_at >= kCopyNoticeTime) state.copy_refused.reset();
}

Update tick(State& state, const Tick& beat) {
    forget_old_copy_notice(state, beat.at);
    mapper::Mapper* maps = editor_maps(state);
    if (maps == nullptr) return {};
    if (!state.history.undo.empty() || !state.history.redo.empty()) {
        if (!shown_area_editable(state)) commands::edit_history_clear(state.history);
    }
    // The inspector follows changes made elsewhere (the window's own edits remember the
    // revision they left).
    if (shown_area_revision(state) != state.inspector_area_rev) {
        state.catalogue = {};
        inspector::inspector_sync(state);
    }
    // A copy the cloud made shows once the sync has brought it.
    Update shown = dialogs::show_pending_area(state);
    const std::uint64_t generation = maps->sync_generation().load();
    if (state.sync_generation_seen == generation) return shown;
    state.sync_generation_seen = generation;
    state.catalogue = {};
    // The folders and the server listing follow what the sync engine stored.
    std::vector<tarvex_toolkit::task::Task<Message>> fetches;
    if (state.view && state.view->mapper) {
        fetches.push_back(list_atlases(state.view->mapper));
        if (state.cloud.account.load()->signed_in) {
            fetches.push_back(fetch_area_list(*state.cloud.client, state.view->mapper));
        }
    }
    if (state.home) fetches.push_back(list_servers(*state.home));
    fetches.push_back(std::move(shown.task));
    return {.task = tarvex_toolkit::task::batch(std::move(fetches)),
            .request = std::move(shown.request)};
}

// The canvas and its keys change the selection and the map: the inspector shows them.
Update then_sync(State& state, Update update) {
    inspector::inspector_sync(state);
    return update;
}

Update sync_now(const State& state) {
    if (!state.view || !state.view->mapper) return {};
    return {.task = wake_sync(state.view->mapper), .request = {}};
}

// A pan or a zoom changes the canvas only, never what the side panes show.
bool moves_only_the_camera(const Message& message) {
    const auto* canvas = std::get_if<MapView>(&message);
    if (canvas == nullptr || !canvas->message) return false;
    const view::MapEditorMessage& moved = canvas->message->message;
    return std::holds_alternative<view::editor_message::Pan>(moved) ||
           std::holds_alternative<view::editor_message::Zoom>(moved);
}

} // namespace

Update map_editor_update(State& state, Message message) {
    using tarvex_platform::variant::Overloaded;
    if (!moves_only_the_camera(message)) ++state.panes_revision;
    return std::visit(
        Overloaded{
            [](SignInPressed) { return with_request(request::OpenAccountSettings{}); },
            [&](DismissSigninBanner) {
                state.signin_banner_dismissed = true;
                return with_request(request::DismissSigninBanner{});
            },
            [&](CloseDialog) {
                state.dialog.reset();
                return Update{};
            },
            [&](PaneResized resized) {
                state.panes.resize(resized.split, resized.ratio);
                return Update{};
            },
            [&](const CurrentLocation& location) {
                (void)map_canvas_locate(state, location);
                return Update{};
            },
            [&](const MapView& canvas) {
                if (!canvas.message) return Update{};
                return map_canvas_update(state, canvas.message->message);
            },
            [&](const commands::CreationResult& created) {
                return then_sync(state, record_creation(state, created));
            },
            [&](const SelectArea& selected) { return select_area(state, selected.area); },
            [&](SetTool chosen) {
                set_tool(state, chosen.tool);
                return Update{};
            },
            [&](LevelUp) {
                return then_sync(state, map_editor_canvas_action(state, canvas_action::LevelUp{}));
            },
            [&](LevelDown) {
                return then_sync(state,
                                 map_editor_canvas_action(state, canvas_action::LevelDown{}));
            },
            [&](Undo) {
                return then_sync(state, map_editor_canvas_action(state, canvas_action::Undo{}));
            },
            [&](Redo) {
                return then_sync(state, map_editor_canvas_action(state, canvas_action::Redo{}));
            },
            [&](const Shortcut& key) {
                // Every editor's listener hears the key; the window it went to acts.
                if (key.window != state.id) return Update{};
                return then_sync(state, map_editor_canvas_action(state, key.action));
            },
            [&](Inspector field) {
                return inspector::map_editor_inspector_update(state, std::move(field.message));
            },
            [&](const Tick& beat) { return tick(state, beat); },
            [&](SyncNow) { return sync_now(state); },
            [](SyncWoken) { return Update{}; },
            [&](const ToggleAreaActive& toggled) {
                return toggle_area_active(state, toggled.area);
            },
            [&](const UseOnlyArea& only) { return use_only_area(state, only.area); },
            [&](const OpenServers& open) { return open_servers(state, open.target); },
            [&](const ToggleServer& toggled) { return toggle_server(state, toggled); },
            [&](MapScopesChanged changed) {
                map_scopes_changed(state, std::move(changed.scopes));
                return Update{};
            },
            [&](ServersListed listed) {
                state.servers = std::move(listed.servers);
                return Update{};
            },
            [&](const SecretMarksStored& stored) { return secret_marks_stored(state, stored); },
            [&](const ToggleGroup& toggled) {
                area_list::toggle_group(state, toggled.key);
                return Update{};
            },
            [&](SetShowAllAtlases chosen) {
                state.area_list.show_all_atlases = chosen.shown == SetShowAllAtlases::Shown::All;
                return Update{};
            },
            [&](const StartRenameArea& started) {
                area_list::start_rename_area(state, started.area);
                return Update{};
            },
            [&](RenameAreaInputChanged changed) {
                area_list::rename_area_input_changed(state, std::move(changed.text));
                return Update{};
            },
            [&](CommitRenameArea) {
                area_list::commit_rename_area(state);
                return Update{};
            },
            [&](const RequestDeleteArea& asked) {
                area_list::request_delete_area(state, asked.area);
                return Update{};
            },
            [&](ConfirmDeleteArea) {
                area_list::confirm_delete_area(state);
                return Update{};
            },
            [&](AtlasListLoaded loaded) {
                return area_list::atlas_list_loaded(state, std::move(loaded));
            },
            [&](OpenNewArea) {
                area_list::open_new_area(state, std::nullopt);
                return Update{};
            },
            [&](const OpenNewAreaInAtlas& open) {
                area_list::open_new_area(state, open.atlas);
                return Update{};
            },
            [&](NewAreaNameChanged changed) {
                area_list::new_area_name_changed(state, std::move(changed.text));
                return Update{};
            },
            [&](CreateArea) { return area_list::create_area(state); },
            [&](AreaCreated created) { return area_list::area_created(state, std::move(created)); },
            [&](OpenNewAtlas) {
                area_list::open_new_atlas(state);
                return Update{};
            },
            [&](NewAtlasNameChanged changed) {
                area_list::new_atlas_name_changed(state, std::move(changed.text));
                return Update{};
            },
            [&](SetNewAtlasLocal chosen) {
                area_list::set_new_atlas_local(state, chosen.local);
                return Update{};
            },
            [&](CreateAtlas) { return area_list::create_atlas(state); },
            [&](AtlasCreated created) {
                return area_list::atlas_created(state, std::move(created));
            },
            [&](const StartRenameAtlas& started) {
                area_list::start_rename_atlas(state, started.atlas);
                return Update{};
            },
            [&](RenameAtlasInputChanged changed) {
                area_list::rename_atlas_input_changed(state, std::move(changed.text));
                return Update{};
            },
            [&](CommitRenameAtlas) { return area_list::commit_rename_atlas(state); },
            [&](AtlasRenamed renamed) {
                return area_list::atlas_change_failed(state, "rename", std::move(renamed.error));
            },
            [&](const RequestDeleteAtlas& asked) {
                area_list::request_delete_atlas(state, asked.atlas);
                return Update{};
            },
            [&](ConfirmDeleteAtlas) { return area_list::confirm_delete_atlas(state); },
            [&](AtlasDeleted deleted) {
                return area_list::atlas_change_failed(state, "delete", std::move(deleted.error));
            },
            [&](const OpenMoveArea& open) {
                area_list::open_move_area(state, open.area);
                return Update{};
            },
            [&](const MoveArea& moved) {
                area_list::move_area(state, moved);
                return Update{};
            },
            [&](const OpenTransferArea& open) {
                return dialogs::open_transfer_dialog(
                    state, dialogs::transfer_target_of_area(state, open.area));
            },
            [&](const OpenTransferAtlas& open) {
                return dialogs::open_transfer_dialog(
                    state, dialogs::transfer_target_of_atlas(state, open.atlas));
            },
            [&](Transfer transfer) {
                return dialogs::transfer_dialog_update(state, std::move(transfer.message));
            },
            [&](AreaListLoaded loaded) {
                std::vector<tarvex_records::map_keys::MapScopeChange> changes;
                if (loaded.shares && loaded.areas) {
                    changes = apply_share_host_hints(state, *loaded.shares, *loaded.areas);
                }
                area_list::area_list_loaded(state, std::move(loaded));
                if (changes.empty()) return Update{};
                return with_request(request::ChangeMapScopes{std::move(changes)});
            },
            [&](const OpenShareAtlas& open) {
                return dialogs::open_folder_share_dialog(state, open.atlas);
            },
            [&](ShareAtlas share) {
                return dialogs::folder_share_dialog_update(state, std::move(share.message));
            },
            [&](OpenAreaShare) { return dialogs::open_area_share_dialog(state); },
            [&](AreaShare share) {
                return dialogs::share_dialog_update(state, std::move(share.message));
            },
            [&](OpenCopyToMyMaps) {
                dialogs::open_copy_dialog(state, false);
                return Update{};
            },
            [&](OpenDuplicate) {
                dialogs::open_copy_dialog(state, true);
                return Update{};
            },
            [&](CopyNameChanged changed) {
                dialogs::copy_name_changed(state, std::move(changed.text));
                return Update{};
            },
            [&](CopySubmit) { return dialogs::copy_submit(state); },
            [&](CopyWholeAtlas) { return dialogs::copy_whole_atlas(state); },
            [&](CopyFinished finished) {
                return dialogs::copy_finished(state, std::move(finished));
            },
            [&](AtlasCopyFinished finished) {
                return dialogs::atlas_copy_finished(state, std::move(finished));
            },
            [&](OpenSecrets) { return dialogs::open_secrets(state); },
            [&](SecretsLoaded loaded) {
                dialogs::secrets_loaded(state, std::move(loaded));
                return Update{};
            },
            [&](const RevealSecret& reveal) {
                dialogs::reveal_secret(state, reveal.entity);
                return Update{};
            },
            [&](const UnmarkSecret& unmark) {
                return dialogs::unmark_secret(state, unmark.entity);
            },
            [&](SecretUnmarked unmarked) {
                return dialogs::secret_unmarked(state, std::move(unmarked));
            },
        },
        std::move(message));
}

} // namespace tarvex_ui::windows::map_editor
