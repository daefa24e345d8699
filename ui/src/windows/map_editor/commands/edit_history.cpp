#include "windows/map_editor/commands/edit_history.hpp"

#include "logging/log.hpp"
#include "variant/overloaded.hpp"

#include <algorithm>
#include <utility>

namespace tarvex_ui::windows::map_editor::commands {
namespace {

namespace logging = tarvex_platform::logging;
namespace mapper = tarvex_maps::mapper;

const logging::Target kHistoryLog{"tarvex_ui::windows::map_editor::commands"};

bool keys_merge(const EditHistory& history, const EditCommand& newer, const EditCommand& older) {
    return newer.merge_key && older.merge_key && newer.pending_creations == 0 &&
           older.pending_creations == 0 && history.awaited_run != older.command_id &&
           history.awaited_run != newer.command_id && *newer.merge_key == *older.merge_key;
}

// The oldest entry goes only once no refusal can take the newest back.
void trim(EditHistory& history) {
    if (history.awaited_run) return;
    while (history.undo.size() > kUndoLimit) {
        history.undo.pop_front();
    }
}

void keep(EditHistory& history, EditCommand command) {
    if (!history.undo.empty() && keys_merge(history, command, history.undo.back())) {
        // The entry keeps its inverse, which restores what came before the first edit.
        history.undo.back().forward = std::move(command.forward);
        return;
    }
    history.undo.push_back(std::move(command));
    trim(history);
}

// The creation's kind, id, command and slot.
struct Outcome {
    SlotKind kind = SlotKind::Empty;
    const CreatedId* result = nullptr;
    std::uint64_t command_id = 0;
    std::size_t slot = 0;
    const char* what = "";
    const std::optional<ObjectId>* replaces = nullptr;
};

Outcome outcome_of(const CreationResult& result) {
    using tarvex_platform::variant::Overloaded;
    return std::visit(Overloaded{
                          [](const created::Exit& exit) {
                              return Outcome{SlotKind::Exit, &exit.result, exit.command_id,
                                             exit.slot,      "exit",       &exit.replaces};
                          },
                          [](const created::Label& label) {
                              return Outcome{SlotKind::Label, &label.result, label.command_id,
                                             label.slot,      "label",       &label.replaces};
                          },
                          [](const created::Shape& shape) {
                              return Outcome{SlotKind::Shape, &shape.result, shape.command_id,
                                             shape.slot,      "shape",       &shape.replaces};
                          },
                      },
                      result.item);
}

bool is_creation(const EditOp& op) {
    return std::holds_alternative<edit_op::CreateExit>(op) ||
           std::holds_alternative<edit_op::CreateLabel>(op) ||
           std::holds_alternative<edit_op::CreateShape>(op);
}

// Only a room creation stops a run, so a list without one starts every creation it holds.
bool may_be_refused(const std::vector<EditOp>& ops) {
    return std::ranges::any_of(
        ops, [](const EditOp& op) { return std::holds_alternative<edit_op::CreateRooms>(op); });
}

// The count of creations the run starts when nothing refuses it; an order that may be refused
// is awaited so that nothing else runs on it before its answer.
RunOrder start(EditHistory& history, RunStart kind, EditCommand& command, RunList list) {
    const std::vector<EditOp>& ops = list == RunList::Forward ? command.forward : command.inverse;
    command.pending_creations +=
        static_cast<std::uint64_t>(std::ranges::count_if(ops, is_creation));
    if (may_be_refused(ops)) history.awaited_run = command.command_id;
    return {.start = kind,
            .command_id = command.command_id,
            .list = list,
            .ops = ops,
            .id_slots = command.id_slots,
            .replaced_ids = history.replaced_ids};
}

// `command_id` out of `from`, to the end of `to`; false when `from` no longer has it.
template <typename From, typename To>
bool move_entry(From& from, To& to, std::uint64_t command_id) {
    const auto found = std::ranges::find(from, command_id, &EditCommand::command_id);
    if (found == from.end()) return false;
    to.push_back(std::move(*found));
    from.erase(found);
    return true;
}

// The newest entry of `from` started and moved to `to`, where a refusal takes it back from.
template <typename From, typename To>
RunOrder start_moving(EditHistory& history, From& from, To& to, RunStart kind, RunList list) {
    RunOrder order = start(history, kind, from.back(), list);
    to.push_back(std::move(from.back()));
    from.pop_back();
    return order;
}

} // namespace

RunOrder edit_history_start_record(EditHistory& history, EditCommand command) {
    history.redo.clear();
    command.command_id = history.next_command_id++;
    RunOrder order = start(history, RunStart::Record, command, RunList::Forward);
    keep(history, std::move(command));
    return order;
}

std::optional<RunOrder> edit_history_start_undo(EditHistory& history) {
    if (!edit_history_can_undo(history)) return std::nullopt;
    return start_moving(history, history.undo, history.redo, RunStart::Undo, RunList::Inverse);
}

std::optional<RunOrder> edit_history_start_redo(EditHistory& history) {
    if (!edit_history_can_redo(history)) return std::nullopt;
    return start_moving(history, history.redo, history.undo, RunStart::Redo, RunList::Forward);
}

RunOutcome run_order(mapper::Mapper& mapper, RunOrder order) {
    EditCommand command{.forward = {},
                        .inverse = {},
                        .id_slots = std::move(order.id_slots),
                        .merge_key = std::nullopt,
                        .command_id = order.command_id,
                        .pending_creations = 0};
    (order.list == RunList::Forward ? command.forward : command.inverse) = std::move(order.ops);
    Run run = run_command(mapper, command, order.list, order.replaced_ids);
    return {.start = order.start,
            .command_id = order.command_id,
            .run = std::move(run),
            .pending_creations = command.pending_creations};
}

void edit_history_finish(EditHistory& history, const RunOutcome& outcome) {
    if (history.awaited_run == outcome.command_id) history.awaited_run.reset();
    if (EditCommand* command = find_command_by_id(history, outcome.command_id)) {
        // No creation of this run can have answered yet: they start from this outcome.
        command->pending_creations = outcome.pending_creations;
    }
    if (!outcome.run.refused) {
        trim(history);
        return;
    }
    switch (outcome.start) {
    case RunStart::Record: {
        const auto found =
            std::ranges::find(history.undo, outcome.command_id, &EditCommand::command_id);
        if (found != history.undo.end()) history.undo.erase(found);
        return;
    }
    // A refused entry trimmed from the history while it ran has nowhere to go back to.
    case RunStart::Undo:
        (void)move_entry(history.redo, history.undo, outcome.command_id);
        return;
    case RunStart::Redo:
        (void)move_entry(history.undo, history.redo, outcome.command_id);
        return;
    }
}

Recorded edit_history_record(EditHistory& history, mapper::Mapper& mapper, EditCommand command) {
    const RunOutcome outcome =
        run_order(mapper, edit_history_start_record(history, std::move(command)));
    edit_history_finish(history, outcome);
    if (outcome.run.refused) return {.run = outcome.run, .command_id = std::nullopt};
    return {.run = outcome.run, .command_id = outcome.command_id};
}

bool edit_history_can_undo(const EditHistory& history) {
    return !history.awaited_run && !history.undo.empty() &&
           history.undo.back().pending_creations == 0;
}

bool edit_history_can_redo(const EditHistory& history) {
    return !history.awaited_run && !history.redo.empty() &&
           history.redo.back().pending_creations == 0;
}

namespace {

std::optional<Run> run_at_once(EditHistory& history, mapper::Mapper& mapper,
                               std::optional<RunOrder> order) {
    if (!order) return std::nullopt;
    RunOutcome outcome = run_order(mapper, std::move(*order));
    edit_history_finish(history, outcome);
    return std::move(outcome.run);
}

} // namespace

std::optional<Run> edit_history_undo(EditHistory& history, mapper::Mapper& mapper) {
    return run_at_once(history, mapper, edit_history_start_undo(history));
}

std::optional<Run> edit_history_redo(EditHistory& history, mapper::Mapper& mapper) {
    return run_at_once(history, mapper, edit_history_start_redo(history));
}

void edit_history_clear(EditHistory& history) {
    history.undo.clear();
    history.redo.clear();
    // A run still out finds no command when it answers.
    history.awaited_run.reset();
}

EditCommand* find_command_by_id(EditHistory& history, std::uint64_t command_id) {
    for (EditCommand& command : history.undo) {
        if (command.command_id == command_id) return &command;
    }
    for (EditCommand& command : history.redo) {
        if (command.command_id == command_id) return &command;
    }
    return nullptr;
}

void write_exit_follow_up(mapper::Mapper& mapper, const CreationResult& result) {
    const auto* exit = std::get_if<created::Exit>(&result.item);
    if (exit && exit->result && exit->follow_up) {
        mapper::mapper_set_exit(mapper, exit->location, *exit->result, *exit->follow_up);
    }
}

void edit_history_take_creation(EditHistory& history, const CreationResult& result) {
    const Outcome outcome = outcome_of(result);
    const auto& replaces = *outcome.replaces;
    // Other commands still name the object brought back by its old id, even when the command
    // that brought it back has left the history meanwhile.
    if (*outcome.result && replaces && *replaces != **outcome.result) {
        history.replaced_ids.insert_or_assign(*replaces, **outcome.result);
    }
    EditCommand* command = find_command_by_id(history, outcome.command_id);
    // The command was dropped: the history was cleared or it fell off a list.
    if (command == nullptr) return;
    if (command->pending_creations > 0) --command->pending_creations;
    if (!*outcome.result) {
        logging::warn(kHistoryLog, "{} create failed: {}", outcome.what, outcome.result->error());
        return;
    }
    if (outcome.slot >= command->id_slots.size()) return;
    command->id_slots[outcome.slot] = {.kind = outcome.kind, .id = **outcome.result};
}

void edit_history_record_creation(EditHistory& history, mapper::Mapper& mapper,
                                  const CreationResult& result) {
    write_exit_follow_up(mapper, result);
    edit_history_take_creation(history, result);
}

} // namespace tarvex_ui::windows::map_editor::commands
