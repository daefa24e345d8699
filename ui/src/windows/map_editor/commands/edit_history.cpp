#include "windows/map_editor/commands/edit_history.hpp"

#include "logging/log.hpp"
#include "variant/overloaded.hpp"

#include <utility>

namespace tarvex_ui::windows::map_editor::commands {
namespace {

namespace logging = tarvex_platform::logging;
namespace mapper = tarvex_maps::mapper;

const logging::Target kHistoryLog{"tarvex_ui::windows::map_editor::commands"};

bool keys_merge(const EditCommand& newer, const EditCommand& older) {
    return newer.merge_key && older.merge_key && newer.pending_creations == 0 &&
           older.pending_creations == 0 && *newer.merge_key == *older.merge_key;
}

void keep(EditHistory& history, EditCommand command) {
    if (!history.undo.empty() && keys_merge(command, history.undo.back())) {
        // The entry keeps its inverse, which restores what came before the first edit.
        history.undo.back().forward = std::move(command.forward);
        return;
    }
    history.undo.push_back(std::move(command));
    if (history.undo.size() > kUndoLimit) history.undo.pop_front();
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

} // namespace

Recorded edit_history_record(EditHistory& history, mapper::Mapper& mapper, EditCommand command) {
    history.redo.clear();
    command.command_id = history.next_command_id++;
    Run run = run_command(mapper, command, RunList::Forward, history.replaced_ids);
    if (run.refused) return {.run = std::move(run), .command_id = std::nullopt};
    const std::uint64_t id = command.command_id;
    keep(history, std::move(command));
    return {.run = std::move(run), .command_id = id};
}

bool edit_history_can_undo(const EditHistory& history) {
    return !history.undo.empty() && history.undo.back().pending_creations == 0;
}

bool edit_history_can_redo(const EditHistory& history) {
    return !history.redo.empty() && history.redo.back().pending_creations == 0;
}

std::optional<Run> edit_history_undo(EditHistory& history, mapper::Mapper& mapper) {
    if (!edit_history_can_undo(history)) return std::nullopt;
    Run run = run_command(mapper, history.undo.back(), RunList::Inverse, history.replaced_ids);
    if (run.refused) return run;
    history.redo.push_back(std::move(history.undo.back()));
    history.undo.pop_back();
    return run;
}

std::optional<Run> edit_history_redo(EditHistory& history, mapper::Mapper& mapper) {
    if (!edit_history_can_redo(history)) return std::nullopt;
    Run run = run_command(mapper, history.redo.back(), RunList::Forward, history.replaced_ids);
    if (run.refused) return run;
    history.undo.push_back(std::move(history.redo.back()));
    history.redo.pop_back();
    return run;
}

void edit_history_clear(EditHistory& history) {
    history.undo.clear();
    history.redo.clear();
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

void edit_history_record_creation(EditHistory& history, mapper::Mapper& mapper,
                                  const CreationResult& result) {
    const Outcome outcome = outcome_of(result);
    const auto* exit = std::get_if<created::Exit>(&result.item);
    if (exit && exit->result && exit->follow_up) {
        mapper::mapper_set_exit(mapper, exit->location, *exit->result, *exit->follow_up);
    }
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

} // namespace tarvex_ui::windows::map_editor::commands
