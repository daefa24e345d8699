/*
 * Applies the area list's messages to the window's state. One dispatcher at the end hands each
 * message to its handler, which changes the state directly or returns an `Update` with a task to
 * run or a request for the application. Map writes leave through `written` and come back as
 * `AreasWritten`, whose handler takes over the published maps before it adjusts the view and
 * inspector. Folder and area listings arrive separately, each with a generation that lets a late
 * answer be dropped.
 */
#include "windows/map_editor/area_list/update.hpp"

#include "logging/log.hpp"
#include "model/mapper_snapshot.hpp"
#include "text/utf8.hpp"
#include "variant/overloaded.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/area_list/copy_links.hpp"
#include "windows/map_editor/area_list/folders.hpp"
#include "windows/map_editor/area_list/managed_areas.hpp"
#include "windows/map_editor/area_list/rows.hpp"
#include "windows/map_editor/area_list/tasks.hpp"
#include "windows/map_editor/area_list/view.hpp"
#include "windows/map_editor/commands/edit_history.hpp"
#include "windows/map_editor/dialogs/delete_area/update.hpp"
#include "windows/map_editor/dialogs/delete_folder/update.hpp"
#include "windows/map_editor/dialogs/move_to_folder/update.hpp"
#include "windows/map_editor/dialogs/new_area/update.hpp"
#include "windows/map_editor/dialogs/new_folder/update.hpp"
#include "windows/map_editor/inspector/update.hpp"
#include "windows/map_editor/servers/server_scopes.hpp"

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <utility>

namespace tarvex_ui::windows::map_editor::area_list {
namespace {

namespace view = tarvex_mapview::view;

const tarvex_platform::logging::Target kAreaListLog{"tarvex_ui::windows::map_editor::area_list"};

// For handlers that ask something of the application and start no task.
Update with_request(Request request) { return {.task = {}, .request = std::move(request)}; }

// Choosing the map already shown does nothing, which also keeps its undo history. Otherwise the
// view changes first, because the checks and the inspector sync after it work on the map shown.
Update select_area(State& state, const AreaId& area) {
    if (!state.view || state.view->area == area) return {};
    view::map_view_set_area(*state.view, area);
    // Undo and redo do not cross areas.
    commands::edit_history_clear(state.history);
    // An editing tool chosen on the previous map must not stay in hand on one that cannot be
    // edited.
    if (!shown_area_editable(state)) state.view->tool = view::MapTool::Select;
    inspector::inspector_sync(state);
    auto change = associate_selected_area(state, area);
    if (!change) return {};
    return with_request(request::ChangeMapScopes{{std::move(*change)}});
}

// Without a mapper the write is dropped and nothing is reported. Otherwise the state stays as it
// is until the answer reaches `areas_written`; nothing is changed ahead of it.
Update written(const State& state, AreaWrite write) {
    if (!state.maps) return {};
    return {.task = write_areas(state.maps, std::move(write)), .request = {}};
}

// The switch shows what the player saw: on turns off, off turns on.
Update toggle_area_active(const State& state, const AreaId& area) {
    return written(state, area_write::SetActive{{{area, !editor_area_active(state, area)}}});
}

// Switches the connected copies of a map together, leaving only the chosen one on. With copies A,
// B and C and B chosen, the write holds A off, B on, C off. Sending them as one `SetActive` gives
// one answer, and so one request to store the disabled maps.
Update use_only_area(const State& state, const AreaId& area) {
    const auto& snapshot = editor_snapshot(state);
    if (!snapshot) return {};
    area_write::SetActive set;
    for (const AreaId& copy : connected_areas(*snapshot, state.area_family_tokens, area)) {
        set.areas.emplace_back(copy, copy == area);
    }
    return written(state, std::move(set));
}

// Words a refusal for the user. `shown` is the snapshot the window still holds from before the
// write, so a map deleted elsewhere can usually still be named; if it is not found there, the text
// says "The map". A refused rename of Harbor, for example, reads: “Harbor” is no longer yours to
// rename; nothing changed.
std::string refusal_text(AreaWriteRefusal refused, const AreaWrite& write,
                         const tarvex_maps::model::SharedSnapshot& shown) {
    using tarvex_platform::variant::Overloaded;
    const auto [area, verb] = std::visit(
        Overloaded{
            [](const area_write::SetActive& set) {
                // A switch may cover several maps; the first stands for all of them, and an empty
                // list gives a default id.
                return std::pair{set.areas.empty() ? AreaId{} : set.areas.front().first, "switch"};
            },
            [](const area_write::Rename& rename) {
                return std::pair{rename.area, "rename"};
            },
            [](const area_write::Delete& deleted) {
                return std::pair{deleted.area, "delete"};
            },
            [](const area_write::Move& moved) {
                return std::pair{moved.area, "move"};
            },
        },
        write);
    const auto* found = shown ? shown->areas.get(area) : nullptr;
    const std::string name =
        found != nullptr ? fmt::format("\u201c{}\u201d", (*found)->name) : "The map";
    if (refused == AreaWriteRefusal::Gone) {
        return fmt::format("{} was deleted meanwhile; nothing changed.", name);
    }
    return fmt::format("{} is no longer yours to {}; nothing changed.", name, verb);
}

// The editor shows the default map after a deletion, whichever map was deleted.
void show_after_delete(State& state, const std::optional<AreaId>& next) {
    // Cleared even when there is no view, since the recorded steps may concern the deleted map.
    commands::edit_history_clear(state.history);
    if (state.view) {
        // `next` may be empty, which leaves the view without a map.
        view::map_view_set_area(*state.view, next);
        // The hovered room may have belonged to the map that is gone.
        state.view->hovered_room.reset();
        if (!shown_area_editable(state)) state.view->tool = view::MapTool::Select;
    }
    state.inspector_area_rev = shown_area_revision(state);
    inspector::inspector_sync(state);
}

// The received shares' host hints tie the shared maps to servers through the application.
Update share_list_loaded(State& state, AreaListLoaded loaded) {
    // A fetch begun before the last applied one would bring back what that one removed.
    if (loaded.generation < state.area_list.areas_generation) return {};
    // Only a lower generation was dropped above: with 5 applied last, an answer of 4 is ignored,
    // while 5 and 6 are taken.
    state.area_list.areas_generation = loaded.generation;
    std::vector<tarvex_records::map_keys::MapScopeChange> changes;
    // Tying shares to servers needs both halves of the answer; if either fetch failed, no scope
    // changes are derived.
    if (loaded.shares && loaded.areas) {
        changes = apply_share_host_hints(state, *loaded.shares, *loaded.areas);
    }
    // Comes after the hints because it moves `loaded` away, and `changes` no longer depends on it.
    area_list_loaded(state, std::move(loaded));
    if (changes.empty()) return Update{};
    return with_request(request::ChangeMapScopes{std::move(changes)});
}

// The list's width is kept beside its scroll: the rows that wrap are measured at it.
void list_scrolled(State& state, const tarvex_toolkit::lists::ListEvent& event) {
    AreaListState& list = state.area_list;
    if (const auto* resized = std::get_if<tarvex_toolkit::lists::list_event::Resized>(&event)) {
        // A width that is not finite or not positive becomes 0, which stands for a list not laid
        // out yet. This has to be stored before the rows are asked for below, so that their layout
        // follows the new width.
        list.width =
            std::isfinite(resized->size.width) && resized->size.width > 0 ? resized->size.width : 0;
    }
    // The temporary rows live until the end of this statement, which keeps the layout valid for
    // the whole call.
    list.scroll =
        tarvex_toolkit::lists::scrolled(list.scroll, event, *area_list_rows(state)->layout);
}

// The renamed row in view, so that its input can take the focus.
void reveal_rename(State& state) {
    // The rows are built from the state, so the rename must already be set when this is called. If
    // no row is being renamed, the scroll position stays as it was.
    const auto rows = area_list_rows(state);
    for (std::size_t index = 0; index < rows->rows.size(); ++index) {
        const AreaListRow::Kind kind = rows->rows[index].kind;
        if (kind == AreaListRow::Kind::AreaRename || kind == AreaListRow::Kind::FolderRename) {
            state.area_list.scroll =
                tarvex_toolkit::lists::revealed(state.area_list.scroll, index, *rows->layout);
            // The first rename row found wins; a second one further down is not scrolled to.
            return;
        }
    }
}

} // namespace

void toggle_group(State& state, const AreaListSectionKey& key) {
    auto& collapsed = state.area_list.collapsed;
    // `erase` returns 0 when the key was not in the set, meaning the group was open, and only then
    // is it added.
    if (collapsed.erase(key) == 0) collapsed.insert(key);
}

// Opens the input with the map's current name in it. If the map is not the user's to manage, or
// there is no snapshot, a rename already open is left untouched.
void start_rename_area(State& state, const AreaId& area) {
    const auto& snapshot = editor_snapshot(state);
    if (!snapshot) return;
    if (const auto* managed = managed_area(*snapshot, area)) {
        state.area_list.rename = AreaRename{.area = area, .text = managed->name};
    }
}

// Text arriving after the rename was committed or closed is ignored.
void rename_area_input_changed(State& state, std::string text) {
    if (state.area_list.rename) state.area_list.rename->text = std::move(text);
}

// Ends the inline rename and writes the new name if there is one. "  Harbor " is written as
// "Harbor"; a name of white space alone closes the input and changes nothing.
Update commit_rename_area(State& state) {
    // Taken out of the state first, so the input closes on every path below and a second commit
    // finds nothing to do. The local copy also owns the text that `name` points into.
    std::optional<AreaRename> rename = std::exchange(state.area_list.rename, std::nullopt);
    const auto& snapshot = editor_snapshot(state);
    if (!rename || !snapshot) return {};
    const std::string_view name = tarvex_platform::text::trim_white_space(rename->text);
    // Checked again because the maps may have changed while the user typed. `AreaWriter` makes the
    // same check once more when the write is made.
    if (name.empty() || managed_area(*snapshot, rename->area) == nullptr) return {};
    return written(state, area_write::Rename{.area = rename->area, .name = std::string(name)});
}

// Takes in the answer to a write. After a refusal the window only gains the message and the newer
// maps; otherwise what follows depends on the kind of write, which the answer carries back.
Update areas_written(State& state, AreasWritten done) {
    using tarvex_platform::variant::Overloaded;
    if (done.refused) {
        // Must be worded before `take_published` replaces the snapshot, or a deleted map could no
        // longer be named.
        state.write_refused =
            WriteRefusal{.text = refusal_text(*done.refused, done.write, editor_snapshot(state)),
                         .seen_at = std::nullopt};
        take_published(state, std::move(done.after));
        return {};
    }
    // Kept aside because the next line moves `done.after` away. It is null when no snapshot was
    // published.
    const auto disabled = done.after.snapshot ? done.after.snapshot->disabled_areas : nullptr;
    take_published(state, std::move(done.after));
    // The tick is to load the inspector again for changes made elsewhere.
    const auto reload_inspector = [&] {
        // Notes the revision the shown map has after this window's own write, so it has to follow
        // `take_published`.
        state.inspector_area_rev = shown_area_revision(state);
        return Update{};
    };
    return std::visit(Overloaded{
                          [&](const area_write::SetActive&) {
                              if (!disabled) return Update{};
                              // Sends the whole set of disabled maps as it is after the write, not
                              // just the ones switched.
                              return with_request(
                                  request::SetDisabledAreas{{disabled->begin(), disabled->end()}});
                          },
                          [&](const area_write::Delete&) {
                              // Reads the state's maps, so it too relies on the published ones
                              // having been taken over already.
                              show_after_delete(state, done.shown_next);
                              return Update{};
                          },
                          [&](const area_write::Rename&) { return reload_inspector(); },
                          [&](const area_write::Move&) { return reload_inspector(); },
                      },
                      done.write);
}

// Takes in a folder listing unless a newer one was applied. Success replaces the folders, being
// signed out empties them, and any other failure logs a warning and keeps the folders last listed.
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
        // Collects the user's own folders not yet marked as seen. With A owned and seen, B owned
        // and unseen, and C someone else's, only B is marked. The loop must run before the folders
        // are moved into the state.
        if (folder.is_owner && !state.map_scopes.seen_atlases.contains(folder.id)) {
            changes.emplace_back(tarvex_records::map_keys::MarkAtlasSeen{folder.id});
        }
    }
    state.area_list.folders = std::move(*loaded.folders);
    if (changes.empty()) return {};
    return {.task = {}, .request = request::ChangeMapScopes{std::move(changes)}};
}

// Stores the two halves of the answer independently: if one fetch failed, its earlier data stays
// while the other half is still applied. It does not compare generations itself;
// `share_list_loaded` does that before calling it.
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
    // Emptied first so that maps which left the listing, or lost their token, keep no old entry.
    state.area_family_tokens.clear();
    for (auto& area : *loaded.areas) {
        if (area.family_token)
            state.area_family_tokens.emplace(area.id, std::move(*area.family_token));
    }
}

// Takes the message by value, so the handlers with a non-const reference can move text and
// listings out of it. Handlers that change only the state return an empty `Update`.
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
                // Follows the start, since the rename row exists only once the state holds the
                // rename. The pane builds only the lines in view, so the row must be scrolled
                // there for its input to receive the focus.
                reveal_rename(state);
                return Update{.task = tarvex_toolkit::task::Task<Message>(
                                  tarvex_toolkit::task::focus(rename_input_id(started.area))),
                              .request = {}};
            },
            [&](RenameAreaInputChanged& changed) {
                rename_area_input_changed(state, std::move(changed.text));
                return Update{};
            },
            [&](CommitRenameArea) { return commit_rename_area(state); },
            [&](const RequestDeleteArea& asked) {
                dialogs::request_delete_area(state, asked.area);
                return Update{};
            },
            [&](ConfirmDeleteArea) { return dialogs::confirm_delete_area(state); },
            [&](AreasWritten& done) { return areas_written(state, std::move(done)); },
            [&](AtlasListLoaded& loaded) { return atlas_list_loaded(state, std::move(loaded)); },
            [&](AreaListLoaded& loaded) { return share_list_loaded(state, std::move(loaded)); },
            [&](OpenNewArea) {
                // No folder is preselected here; the next case passes the folder it was opened
                // from.
                dialogs::open_new_area(state, std::nullopt);
                return Update{};
            },
            [&](const OpenNewAreaInAtlas& open) {
                dialogs::open_new_area(state, open.atlas);
                return Update{};
            },
            [&](NewAreaNameChanged& changed) {
                dialogs::new_area_name_changed(state, std::move(changed.text));
                return Update{};
            },
            [&](CreateArea) { return dialogs::create_area(state); },
            [&](AreaCreated& created) { return dialogs::area_created(state, std::move(created)); },
            [&](OpenNewAtlas) {
                dialogs::open_new_atlas(state);
                return Update{};
            },
            [&](NewAtlasNameChanged& changed) {
                dialogs::new_atlas_name_changed(state, std::move(changed.text));
                return Update{};
            },
            [&](SetNewAtlasLocal chosen) {
                dialogs::set_new_atlas_local(state, chosen.local);
                return Update{};
            },
            [&](CreateAtlas) { return dialogs::create_atlas(state); },
            [&](AtlasCreated& created) {
                return dialogs::atlas_created(state, std::move(created));
            },
            [&](const StartRenameAtlas& started) {
                // Same order as for a map: set the rename, reveal its row, then ask for the focus
                // on its input.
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
                // Folder renames and deletions share this handler and differ only in the verb
                // passed along.
                return atlas_change_failed(state, "rename", std::move(renamed.error));
            },
            [&](const RequestDeleteAtlas& asked) {
                dialogs::request_delete_atlas(state, asked.atlas);
                return Update{};
            },
            [&](ConfirmDeleteAtlas) { return dialogs::confirm_delete_atlas(state); },
            [&](AtlasDeleted& deleted) {
                return atlas_change_failed(state, "delete", std::move(deleted.error));
            },
            [&](const OpenMoveArea& open) {
                dialogs::open_move_area(state, open.area);
                return Update{};
            },
            [&](const MoveArea& moved) { return dialogs::move_area(state, moved); },
            [&](const AreaListScrolled& scrolled) {
                // Also covers resizes, which arrive as list events and update the stored width.
                list_scrolled(state, scrolled.event);
                return Update{};
            },
        },
        message);
}

} // namespace tarvex_ui::windows::map_editor::area_list
