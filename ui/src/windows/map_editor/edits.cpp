/*
 * Turns edit commands, undo and redo into tasks that run against the maps, and folds the answers
 * back into the window's state. An edit first passes the view-only check, then the history hands
 * out a run order, and `started` wraps that order in a task. The run's answer comes to `edit_ran`,
 * which settles the command in the history, takes the new snapshot and starts the creations the
 * run asked for; their results arrive one by one in `record_creation`. The command id ties these
 * steps together: it decides whether a saved selection is given back and whether a created item
 * joins the selection.
 */
#include "windows/map_editor/edits.hpp"

#include "logging/log.hpp"
#include "mapper/mapper.hpp"
#include "variant/overloaded.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/tasks.hpp"

#include <fmt/format.h>

#include <string>
#include <utility>

namespace tarvex_ui::windows::map_editor {
namespace {

namespace logging = tarvex_platform::logging;
namespace mapper = tarvex_maps::mapper;
namespace task = tarvex_toolkit::task;

const logging::Target kEditLog{"tarvex_ui::windows::map_editor"};

void log_refusal(const mapper::CreatedRooms& refused) {
    switch (refused.outcome) {
    case mapper::RoomsCreation::NumberTaken:
        logging::info(kEditLog,
                      "map editor: room {} was made meanwhile by another writer; nothing "
                      "changed",
                      refused.taken);
        return;
    case mapper::RoomsCreation::AreaMissing:
        logging::info(kEditLog, "map editor: the area is no longer loaded; nothing changed");
        return;
    case mapper::RoomsCreation::DroppedByCap:
        logging::info(kEditLog, "map editor: the session maps are full; nothing changed");
        return;
    case mapper::RoomsCreation::Created:
        return;
    }
}

// What the editor tells the user of a refused run.
std::string refusal_text(const mapper::CreatedRooms& refused) {
    // Same cases as `log_refusal`, worded for the user; a new outcome needs a line in both.
    // `Created` is no refusal and gives an empty text.
    switch (refused.outcome) {
    case mapper::RoomsCreation::NumberTaken:
        return fmt::format("Room {} was made meanwhile by another writer; nothing changed.",
                           refused.taken);
    case mapper::RoomsCreation::AreaMissing:
        return "The area is no longer loaded; nothing changed.";
    case mapper::RoomsCreation::DroppedByCap:
        return "The session maps are full; nothing changed.";
    case mapper::RoomsCreation::Created:
        return {};
    }
    return {};
}

// The secret flags of properties that only the cloud stores (the run kept those of its areas
// of the cloud tier).
task::Task<Message> marks_to_store(State& state, std::vector<mapper::SecretMarks> marks) {
    // Without this check `marks.front()` below would read from an empty vector.
    if (marks.empty()) return {};
    // With no cloud call set there is no task to return; the run itself has already happened, so
    // its marks stay in memory and the log says so.
    if (!state.secret_marks) {
        logging::warn(kEditLog,
                      "map editor: secret marks of {} room properties are kept in memory "
                      "only: no cloud call stores them",
                      marks.front().room_properties.size());
        return {};
    }
    return store_secret_marks(state.secret_marks, std::move(marks));
}

// An undo or redo may take away what is selected: the inspector would show an item that is
// gone.
void drop_gone_from_selection(State& state, const tarvex_maps::model::SharedSnapshot& after) {
    namespace view = tarvex_mapview::view;
    if (!state.view) return;
    const auto* area = view::loaded_area(after, state.view->area);
    // With the area not loaded there is nothing to compare against, so the selection stays as it
    // is rather than being emptied.
    if (area == nullptr) return;
    // Rooms are looked up by number, labels and shapes by id. With rooms 4 and 5 selected and room
    // 5 gone from `after`, room 4 alone stays selected.
    boost::unordered::erase_if(state.view->selection, [&](const view::MapItem& item) {
        switch (item.kind) {
        case view::MapItem::Kind::Room:
            return !tarvex_maps::model::area_find_room(*area, item.room_number);
        case view::MapItem::Kind::Label:
            return view::find_by_id(area->labels, item.id) == nullptr;
        case view::MapItem::Kind::Shape:
            return view::find_by_id(area->shapes, item.id) == nullptr;
        }
        return false;
    });
}

// A run that may be refused keeps the selection it found, for the refusal to give back.
Update started(State& state, commands::RunOrder order, canvas::FormAfterRun form) {
    // Call this after the history has started the order, since `awaited_run` is compared with its
    // id. The selection is copied now because the caller may select something new as soon as the
    // task is returned, and by the time a refusal arrives the old selection would be lost.
    if (state.history.awaited_run == order.command_id && state.view) {
        state.awaited_selection = AwaitedSelection{
            .command_id = order.command_id,
            .selection = {state.view->selection.begin(), state.view->selection.end()},
            .pending_selection_command = state.pending_selection_command};
    }
    return {.task = run_edit(state.maps, std::move(order), form), .request = {}};
}

// Does nothing unless the saved selection belongs to this command. It is taken out of the state
// before the view is checked, so it is used up even when there is no view to restore it to. The
// pending selection command goes back with it, so that creations of an earlier command can still
// join the selection.
void give_back_selection(State& state, std::uint64_t command_id) {
    if (!state.awaited_selection || state.awaited_selection->command_id != command_id) return;
    AwaitedSelection awaited = std::move(*state.awaited_selection);
    state.awaited_selection.reset();
    if (!state.view) return;
    state.view->selection.clear();
    state.view->selection.insert(awaited.selection.begin(), awaited.selection.end());
    state.pending_selection_command = awaited.pending_selection_command;
}

// None when no view is open or its area is not in the snapshot; callers must not read that as
// revision 0.
std::optional<std::int64_t> revision_in(const tarvex_maps::model::SharedSnapshot& snapshot,
                                        const State& state) {
    if (!state.view) return std::nullopt;
    const auto* area = tarvex_mapview::view::loaded_area(snapshot, state.view->area);
    if (area == nullptr) return std::nullopt;
    return area->rev;
}

} // namespace

Applied apply_edit_command(State& state, std::optional<commands::EditCommand> command,
                           canvas::FormAfterRun form) {
    // A missing command, like a view-only area, leaves `command_id` unset, which tells the caller
    // that nothing was recorded.
    if (!command) return {};
    if (!shown_area_editable(state)) {
        logging::info(kEditLog, "map editor: ignoring mutation — the active area is view-only");
        return {};
    }
    commands::RunOrder order =
        commands::edit_history_start_record(state.history, std::move(*command));
    // Copied before the order is moved: the members of a braced initialiser are evaluated left to
    // right, so `started` would have consumed the order before its id was read.
    const std::uint64_t id = order.command_id;
    return {.update = started(state, std::move(order), form), .command_id = id};
}

// The history decides whether a command can be undone now and gives no order otherwise. Unlike a
// new edit, a view-only area is passed over without a log line.
Update undo_step(State& state) {
    if (!shown_area_editable(state)) return {};
    std::optional<commands::RunOrder> order = commands::edit_history_start_undo(state.history);
    if (!order) return {};
    return started(state, std::move(*order), canvas::FormAfterRun::Load);
}

// Mirrors `undo_step` with the history's redo order; both answers come back through `edit_ran`.
Update redo_step(State& state) {
    if (!shown_area_editable(state)) return {};
    std::optional<commands::RunOrder> order = commands::edit_history_start_redo(state.history);
    if (!order) return {};
    return started(state, std::move(*order), canvas::FormAfterRun::Load);
}

Update edit_ran(State& state, const commands::EditRan& ran) {
    const commands::RunOutcome& outcome = ran.outcome;
    // The history settles the command first, for accepted and refused runs alike.
    commands::edit_history_finish(state.history, outcome);
    if (outcome.run.refused) {
        log_refusal(*outcome.run.refused);
        state.write_refused =
            WriteRefusal{.text = refusal_text(*outcome.run.refused), .seen_at = std::nullopt};
        // Puts back what was selected before the command, since the items it would have made or
        // changed are not there.
        give_back_selection(state, outcome.command_id);
    } else if (outcome.start != commands::RunStart::Record) {
        // Checks against the run's own snapshot, because the state takes that snapshot further
        // down.
        drop_gone_from_selection(state, ran.after.snapshot);
    }
    // After an accepted run the saved selection is stale and goes. A refusal has already cleared
    // it in `give_back_selection`, so this finds nothing then.
    if (state.awaited_selection && state.awaited_selection->command_id == outcome.command_id) {
        state.awaited_selection.reset();
    }
    // The tick is to load the inspector again for changes made elsewhere, not for these.
    state.inspector_area_rev = revision_in(ran.after.snapshot, state);
    take_published(state, ran.after);
    task::Task<Message> tasks = marks_to_store(state, outcome.run.marks);
    // Creations start only while a view is open. Their tasks join the one storing the marks, so a
    // single update carries both.
    if (!outcome.run.creations.empty() && state.view) {
        tasks.append(creation_tasks(state.maps, outcome.run.creations));
    }
    return {.task = std::move(tasks), .request = {}};
}

Update record_creation(State& state, const commands::CreationResult& result) {
    using tarvex_platform::variant::Overloaded;
    namespace view = tarvex_mapview::view;
    // Taken before the view is checked, so the snapshot is kept even when no view is open.
    take_published(state, result.after);
    if (!state.view) return {};
    // If a newer command has become the pending one, say 8 after 7, a late label of command 7 is
    // not selected.
    const auto awaited = [&](std::uint64_t command_id) {
        return state.pending_selection_command == command_id;
    };
    std::visit(Overloaded{
                   [&](const commands::created::Label& label) {
                       if (label.result && awaited(label.command_id)) {
                           view::map_view_add_to_selection(*state.view,
                                                           view::MapItem::label(*label.result));
                       }
                   },
                   [&](const commands::created::Shape& shape) {
                       if (shape.result && awaited(shape.command_id)) {
                           view::map_view_add_to_selection(*state.view,
                                                           view::MapItem::shape(*shape.result));
                       }
                   },
                   [](const commands::created::Exit&) {},
               },
               result.item);
    // Reached for failed results too: a label without a `result` skips the selection but is still
    // handed to the history.
    commands::edit_history_take_creation(state.history, result);
    return {};
}

// Success needs no work, as the marks are already set in memory. On failure the same marks are
// sent back with the flag inverted: a failed `secret = true` becomes `secret = false` for the same
// properties.
Update secret_marks_stored(State& state, const secrets::SecretMarksStored& stored) {
    if (!stored.error) return {};
    logging::warn(kEditLog, "map editor: secret marks not stored: {}", *stored.error);
    if (!editor_maps(state)) return {};
    mapper::SecretMarks undone = stored.marks;
    undone.secret = !stored.marks.secret;
    // The inspector shows the marks taken back.
    return {.task = set_inspector_secret_marks(state.maps, std::move(undone)), .request = {}};
}

} // namespace tarvex_ui::windows::map_editor
