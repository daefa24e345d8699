#pragma once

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
};

/// What recording a command did. No id: its room creation found a number taken and it was
/// dropped, nothing changed.
struct Recorded {
    Run run;
    std::optional<std::uint64_t> command_id;
};

/// Empties the redo list, gives the command its id, runs its forward list and keeps it: folded
/// into the newest undo entry when both have equal merge keys and neither waits for a
/// creation, else appended (the oldest dropped past `kUndoLimit`).
[[nodiscard]] Recorded
edit_history_record(EditHistory& history, tarvex_maps::mapper::Mapper& mapper, EditCommand command);

/// Whether the newest entry of the list can be run: there is one and no creation of it is out.
[[nodiscard]] bool edit_history_can_undo(const EditHistory& history);
[[nodiscard]] bool edit_history_can_redo(const EditHistory& history);

/// Runs the newest undo entry's inverse and moves it to the redo list; none when it cannot
/// run. A run refused by a taken room number leaves the entry where it was.
[[nodiscard]] std::optional<Run> edit_history_undo(EditHistory& history,
                                                   tarvex_maps::mapper::Mapper& mapper);
/// The same the other way: the newest redo entry's forward list, back to the undo list.
[[nodiscard]] std::optional<Run> edit_history_redo(EditHistory& history,
                                                   tarvex_maps::mapper::Mapper& mapper);

/// Drops both lists; the id counter stays.
void edit_history_clear(EditHistory& history);

/// The command of `command_id` in the undo list, then the redo list; null when neither has it.
[[nodiscard]] EditCommand* find_command_by_id(EditHistory& history, std::uint64_t command_id);

/// Takes a finished creation back to its command: one creation fewer pending, and on success
/// the new id in its slot (an id the slot held before is replaced by it wherever named). A
/// created exit gets its follow-up written even when its command has left the history.
/// Failures of commands still held are logged.
void edit_history_record_creation(EditHistory& history, tarvex_maps::mapper::Mapper& mapper,
                                  const CreationResult& result);

} // namespace tarvex_ui::windows::map_editor::commands
