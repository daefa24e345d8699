/*
 * Runs the copy dialog from opening to showing the new map. Submitting marks the dialog busy and
 * starts a cloud task; the answer clears or closes the dialog, records the new map in
 * `pending_area` and wakes the sync. `show_pending_area` then selects that map, but only once the
 * snapshot holds it and no dialog is open.
 */
#include "windows/map_editor/dialogs/copy_map/update.hpp"

#include "map/area.hpp"
#include "text/utf8.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/area_list/tasks.hpp"
#include "windows/map_editor/dialogs/copy_map/tasks.hpp"
#include "windows/map_editor/dialogs/update.hpp"
#include "windows/map_editor/tasks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace tarvex_ui::windows::map_editor::dialogs {
namespace {

namespace task = tarvex_toolkit::task;
namespace cloud_api = tarvex_cloud::cloud_api;

CopyMapDialog* open_copy(State& state) { return open_dialog<CopyMapDialog>(state); }

// Gives an empty list without `state.maps`, so callers can batch the result without checking.
std::vector<task::Task<Message>> wake(const State& state) {
    std::vector<task::Task<Message>> tasks;
    if (state.maps) tasks.push_back(wake_sync(state.maps));
    return tasks;
}

} // namespace

std::string copy_error_text(const cloud_api::CloudError& error) {
    if (error.is<cloud_api::CloudError::NotFoundOrNoAccess>()) {
        return "Copying isn't available for this map.";
    }
    return cloud_api::cloud_error_text(error);
}

void open_copy_dialog(State& state, bool duplicate) {
    if (!state.view || !state.view->area) return;
    const auto* area = tarvex_mapview::view::loaded_area(editor_snapshot(state), state.view->area);
    if (area == nullptr) return;
    if (duplicate) {
        // A map without an access record counts as the user's own: it may be duplicated, while the
        // shared copy below needs a record that grants `can_copy` to a non-owner.
        if (area->access && !area->access->is_owner) return;
    } else if (!area->access || area->access->is_owner || !area->access->can_copy) {
        return;
    }
    // A map "Harbor" gets the suggested name "Harbor (copy)". A duplicate carries no atlas, which
    // both hides the whole-atlas offer in the view and makes `copy_whole_atlas` do nothing.
    state.dialog = CopyMapDialog{.source_name = area->name,
                                 .name = area->name + " (copy)",
                                 .error = std::nullopt,
                                 .notice = std::nullopt,
                                 .source = area->id,
                                 .atlas = duplicate ? std::nullopt : area->atlas_id,
                                 .busy = false,
                                 .duplicate = duplicate};
}

void copy_name_changed(State& state, std::string text) {
    if (CopyMapDialog* dialog = open_copy(state)) dialog->name = std::move(text);
}

Update copy_submit(State& state) {
    CopyMapDialog* dialog = open_copy(state);
    // The name field is given `CopySubmit` whatever the dialog's state, so busy and empty names
    // must be refused here as well as at the button.
    if (dialog == nullptr || dialog->busy) return {};
    std::string name(tarvex_platform::text::trim_white_space(dialog->name));
    if (name.empty()) return {};
    // Set before the task starts, and shared with the whole-atlas copy, so neither can start while
    // the other runs.
    dialog->busy = true;
    dialog->error.reset();
    return started(copy_area(state.cloud, dialog->source, std::move(name), dialog->duplicate));
}

Update copy_whole_atlas(State& state) {
    CopyMapDialog* dialog = open_copy(state);
    if (dialog == nullptr || !dialog->atlas || dialog->busy) return {};
    dialog->busy = true;
    dialog->error.reset();
    return started(copy_atlas(state.cloud, *dialog->atlas));
}

Update copy_finished(State& state, CopyFinished finished) {
    if (!finished.result) {
        // If the dialog was closed while the copy ran, the error has nowhere to show and is
        // dropped.
        if (CopyMapDialog* dialog = open_copy(state)) {
            dialog->busy = false;
            dialog->error = copy_error_text(finished.result.error());
        }
        return {};
    }
    // Another dialog opened meanwhile stays, with what was typed in it.
    if (open_copy(state) != nullptr) state.dialog.reset();
    state.pending_area = *finished.result;
    std::vector<task::Task<Message>> tasks;
    if (finished.duplicate && state.maps) {
        // A duplicate would otherwise compete with its source for the player's location; the
        // write's answer tells the application.
        tasks.push_back(area_list::write_areas(
            state.maps, area_list::area_write::SetActive{{{*finished.result, false}}}));
    }
    std::ranges::move(wake(state), std::back_inserter(tasks));
    return started(task::batch(std::move(tasks)));
}

Update atlas_copy_finished(State& state, AtlasCopyFinished finished) {
    CopyMapDialog* dialog = open_copy(state);
    if (dialog == nullptr) return {};
    dialog->busy = false;
    if (!finished.result) {
        dialog->error = copy_error_text(finished.result.error());
        return {};
    }
    // With three maps copied and two skipped the notice reads "Copied 3 areas; skipped 2 (not
    // copyable)." The first copied map becomes the pending one, and waits until this dialog is
    // closed.
    const cloud_api::AtlasCopyReport& report = *finished.result;
    dialog->notice = fmt::format("Copied {} areas; skipped {} (not copyable).",
                                 report.copied.size(), report.skipped.size());
    if (!report.copied.empty()) state.pending_area = report.copied.front();
    return started(task::batch(wake(state)));
}

Update show_pending_area(State& state) {
    // Showing another map under an open dialog would change what the dialog is about.
    if (!state.pending_area || !state.view || state.dialog) return {};
    // Not synced yet: the id stays pending for a later call.
    if (tarvex_mapview::view::loaded_area(editor_snapshot(state), state.pending_area) == nullptr) {
        return {};
    }
    // The id is copied out and the pending one cleared before the nested update, so that update
    // doesn't find the same map still waiting.
    const AreaId area = *state.pending_area;
    state.pending_area.reset();
    return map_editor_update(state, area_list::SelectArea{area});
}

} // namespace tarvex_ui::windows::map_editor::dialogs
