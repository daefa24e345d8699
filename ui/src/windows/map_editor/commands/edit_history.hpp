#pragma once

#include "mapper/published_snapshot.hpp"
#include "windows/map_editor/commands/command_run.hpp"
#include "windows/map_editor/commands/edit_command.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace tarvex_ui::windows::map_editor::commands {

/// The undo list holds at most this many commands; recording one more drops the oldest.
inline constexpr std::size_t kUndoLimit = 100;

/// A window's undo and redo lists, oldest first, and the ids its commands get.
struct EditHistory {
    std::deque<EditCommand> undo;
    std::vector<EditCommand> redo;
    /// The id of the next recorded command; never reset, so a late result finds no newer
    /// command under an old id.
    std::uint64_t next_command_id = 0;
    ReplacedIds replaced_ids;
    /// The command whose run may still be refused (it makes rooms) and has not answered:
    /// nothing is undone or redone meanwhile, and nothing merges into it.
    std::optional<std::uint64_t> awaited_run;
};

/// What was started of a command: a record, an undo or a redo.
enum class RunStart { Record, Undo, Redo };

/// One list of a command to run, taken from the history when it was started: the run's own
/// copy, since the history goes on while the run waits for its turn.
struct RunOrder {
    RunStart start = RunStart::Record;
    std::uint64_t command_id = 0;
    RunList list = RunList::Forward;
    std::vector<EditOp> ops;
    std::vector<IdSlot> id_slots;
    ReplacedIds replaced_ids;
};

/// What running an order did: its run, and how many of its creations were started.
struct RunOutcome {
    RunStart start = RunStart::Record;
    std::uint64_t command_id = 0;
    Run run;
    std::uint64_t pending_creations = 0;
};

/// What recording a command did. No id: its room creation found a number taken and it was
/// dropped, nothing changed.
struct Recorded {
    Run run;
    std::optional<std::uint64_t> command_id;
};

/// A run's answer to the window: its outcome and the snapshot it left.
struct EditRan {
    RunOutcome outcome;
    tarvex_maps::mapper::PublishedSnapshot after;
};

/// Empties the redo list, gives the command its id and keeps it, its forward list to be run:
/// folded into the newest undo entry when both have equal merge keys and neither waits for a
/// creation or a run, else appended (the oldest dropped past `kUndoLimit`). A command whose run
/// may be refused is awaited until `edit_history_finish` hears of it.
[[nodiscard]] RunOrder edit_history_start_record(EditHistory& history, EditCommand command);
/// Moves the newest undo entry to the redo list, its inverse to be run; none when it cannot
/// run.
[[nodiscard]] std::optional<RunOrder> edit_history_start_undo(EditHistory& history);
/// The same the other way: the newest redo entry back to the undo list, its forward list to
/// be run.
[[nodiscard]] std::optional<RunOrder> edit_history_start_redo(EditHistory& history);

/// Runs `order` on `mapper` (see `run_command`).
[[nodiscard]] RunOutcome run_order(tarvex_maps::mapper::Mapper& mapper, RunOrder order);

/// Takes a run's outcome back to its command: its count of creations out, and on a refusal
/// the command as if never started (a record dropped, an undone or redone entry back on its
/// list). A command that has left the history meanwhile is not looked for.
void edit_history_finish(EditHistory& history, const RunOutcome& outcome);

/// Starts, runs and finishes a record at once, on this thread. No id: its room creation found
/// a number taken and it was dropped.
[[nodiscard]] Recorded
edit_history_record(EditHistory& history, tarvex_maps::mapper::Mapper& mapper, EditCommand command);

/// Whether the newest entry of the list can be run: there is one and no creation of it is out.
[[nodiscard]] bool edit_history_can_undo(const EditHistory& history);
[[nodiscard]] bool edit_history_can_redo(const EditHistory& history);

/// Runs the newest undo entry's inverse and moves it to the redo list, at once; none when it
/// cannot run. A run refused by a taken room number leaves the entry where it was.
[[nodiscard]] std::optional<Run> edit_history_undo(EditHistory& history,
                                                   tarvex_maps::mapper::Mapper& mapper);
/// The same the other way: the newest redo entry's forward list, back to the undo list.
[[nodiscard]] std::optional<Run> edit_history_redo(EditHistory& history,
                                                   tarvex_maps::mapper::Mapper& mapper);

/// Drops both lists and the awaited run; the id counter stays.
void edit_history_clear(EditHistory& history);

/// The command of `command_id` in the undo list, then the redo list; null when neither has it.
[[nodiscard]] EditCommand* find_command_by_id(EditHistory& history, std::uint64_t command_id);

/// Takes a finished creation back to its command: one creation fewer pending, and on success
/// the new id in its slot (an id the slot held before is replaced by it wherever named).
/// Failures of commands still held are logged. The follow-up of a created exit is the
/// creation's to write (`write_exit_follow_up`).
void edit_history_take_creation(EditHistory& history, const CreationResult& result);
/// Writes a created exit's follow-up; nothing for other creations or a failed one. The
/// follow-up is written even when its command has left the history.
void write_exit_follow_up(tarvex_maps::mapper::Mapper& mapper, const CreationResult& result);
/// Both of the above, at once.
void edit_history_record_creation(EditHistory& history, tarvex_maps::mapper::Mapper& mapper,
                                  const CreationResult& result);

} // namespace tarvex_ui::windows::map_editor::commands
