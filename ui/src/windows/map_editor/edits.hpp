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

/// Runs the command and records it for undo; none does nothing. On a view-only (or missing)
/// area it is dropped with an info line; when its rooms' numbers were taken meanwhile nothing
/// changes and it is not recorded (an info line too).
[[nodiscard]] Applied apply_edit_command(State& state,
                                         std::optional<commands::EditCommand> command);
/// Undoes the newest command; nothing on a view-only area, an empty list or a command still
/// waiting for a creation.
[[nodiscard]] Update undo_step(State& state);
[[nodiscard]] Update redo_step(State& state);

/// A finished creation back to its command; a label or shape of the command whose creations
/// are awaited joins the selection.
[[nodiscard]] Update record_creation(State& state, const commands::CreationResult& result);

/// The cloud's answer to storing secret flags: a refusal takes them back in memory.
[[nodiscard]] Update secret_marks_stored(State& state, const secrets::SecretMarksStored& stored);

} // namespace tarvex_ui::windows::map_editor
