#pragma once

#include "windows/automations/steps.hpp"

// The alias, trigger and hotkey editor: opening, the form's edits, saving, moving, switching
// and deleting. A stored item's file changes only in its own record.

namespace tarvex_ui::windows::automations::item_editor {

/// Handles one message of the form.
[[nodiscard]] Update item_editor_update(State& state, Message message);

/// Whether `message` edits the form, which then has unsaved edits whatever it changes.
[[nodiscard]] bool marks_unsaved(const Message& message);

// The navigations that open the editor.

[[nodiscard]] Update handle(State& state, SelectItem open);
[[nodiscard]] Update handle(State& state, NewAlias);
[[nodiscard]] Update handle(State& state, NewTrigger);
[[nodiscard]] Update handle(State& state, NewHotkey);

[[nodiscard]] Update handle(State& state, EditName edit);
[[nodiscard]] Update handle(State& state, EditAliasPattern edit);
[[nodiscard]] Update handle(State& state, SetItemLanguage edit);
[[nodiscard]] Update handle(State& state, TestInputChanged edit);
[[nodiscard]] Update handle(State& state, SetHotkeyChord edit);
[[nodiscard]] Update handle(State& state, AddPattern);
[[nodiscard]] Update handle(State& state, RemovePattern edit);
[[nodiscard]] Update handle(State& state, SetPatternKind edit);
[[nodiscard]] Update handle(State& state, EditPattern edit);
[[nodiscard]] Update handle(State& state, SetItemFolder move);
[[nodiscard]] Update handle(State& state, SaveItem);
[[nodiscard]] Update handle(State& state, DeleteItem);

/// `ToggleEnabled` while an item is open: a stored item's switch is written at once, and
/// nothing else of the form; a new item's only changes the form.
[[nodiscard]] Update toggle_item_enabled(State& state, ItemEditorPage& page);

/// What a finished change of the editor's own means for the page.
[[nodiscard]] Update item_saved(State& state, const files::change::SaveItem& save,
                                const files::ChangeOutcome& outcome);
[[nodiscard]] Update item_moved(State& state, const files::change::SetItemFolder& move,
                                const files::ChangeOutcome& outcome);
[[nodiscard]] Update item_switched(State& state, const files::change::SetItemEnabled& toggle,
                                   const files::ChangeOutcome& outcome);
[[nodiscard]] Update items_deleted(State& state, const files::change::DeleteItems& removal,
                                   const files::ChangeOutcome& outcome);

} // namespace tarvex_ui::windows::automations::item_editor
