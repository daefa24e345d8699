#pragma once

#include "windows/map_editor/commands/edit_command.hpp"
#include "windows/map_editor/update.hpp"

#include <cstdint>
#include <optional>

// The one way edits reach the map: through the window's history, refused on an area the user
// may only view.
namespace tarvex_ui::windows::map_editor {

/// What applying a command did: its tasks, and its id when it was recorded.
struct Applied {
    Update update;
    std::optional<std::uint64_t> command_id;
};

/// Records the command for undo and returns the task that runs it (`run_edit`), whose answer
/// `edit_ran` takes; none does nothing. On a view-only (or missing) area it is dropped with
/// an info line. A selection the caller makes for it is given back if the run is refused.
/// `form`: whether the inspector loads again once the run answered.
[[nodiscard]] Applied apply_edit_command(State& state, std::optional<commands::EditCommand> command,
                                         canvas::FormAfterRun form = canvas::FormAfterRun::Load);
/// Undoes the newest command, as a task; nothing on a view-only area, an empty list or a
/// command still waiting for a creation or a run.
[[nodiscard]] Update undo_step(State& state);
[[nodiscard]] Update redo_step(State& state);

/// A run's answer back to its command: its creations started and its secret flags stored;
/// when its rooms' numbers were taken meanwhile (or the area went) nothing changed, the
/// command is as before it ran and the editor says so.
[[nodiscard]] Update edit_ran(State& state, const commands::EditRan& ran);

/// A finished creation back to its command; a label or shape of the command whose creations
/// are awaited joins the selection.
[[nodiscard]] Update record_creation(State& state, const commands::CreationResult& result);

/// The cloud's answer to storing secret flags: a refusal takes them back in memory.
[[nodiscard]] Update secret_marks_stored(State& state, const secrets::SecretMarksStored& stored);

} // namespace tarvex_ui::windows::map_editor
