#pragma once

#include "windows/automations/context.hpp"
#include "windows/automations/item_editor/message.hpp"
#include "windows/automations/item_editor/state.hpp"
#include "windows/automations/page_update.hpp"

// The alias, trigger and hotkey editor: opening, the form's edits, saving, moving, switching
// and deleting. A stored item's file changes only in its own record. The form is the window's
// page on show, `page` below when it is an item's.

namespace tarvex_ui::windows::automations::item_editor {

/// Handles one message of the form.
[[nodiscard]] PageUpdate item_editor_update(ItemEditorState& state, ItemEditorPage* page,
                                            Message message, const AutomationsContext& context);

/// Whether `message` edits the form, which then has unsaved edits whatever it changes.
[[nodiscard]] bool marks_unsaved(const Message& message);

// The navigations that open the editor.

[[nodiscard]] PageUpdate open_item(ItemEditorState& state, SelectItem open,
                                   const AutomationsContext& context);
[[nodiscard]] PageUpdate open_new(ItemEditorState& state, NewAlias,
                                  const AutomationsContext& context);
[[nodiscard]] PageUpdate open_new(ItemEditorState& state, NewTrigger,
                                  const AutomationsContext& context);
[[nodiscard]] PageUpdate open_new(ItemEditorState& state, NewHotkey,
                                  const AutomationsContext& context);

/// `ToggleEnabled` while an item is open: a stored item's switch is written at once, and
/// nothing else of the form; a new item's only changes the form.
[[nodiscard]] PageUpdate toggle_item_enabled(ItemEditorPage& page);

/// What a finished change of the editor's own means for the page.
[[nodiscard]] PageUpdate item_saved(ItemEditorPage* page, const files::change::SaveItem& save,
                                    const files::ChangeOutcome& outcome);
[[nodiscard]] PageUpdate item_moved(ItemEditorPage* page, const files::change::SetItemFolder& move,
                                    const files::ChangeOutcome& outcome);
[[nodiscard]] PageUpdate item_switched(ItemEditorPage* page,
                                       const files::change::SetItemEnabled& toggle,
                                       const files::ChangeOutcome& outcome);
[[nodiscard]] PageUpdate items_deleted(ItemEditorPage* page,
                                       const files::change::DeleteItems& removal,
                                       const files::ChangeOutcome& outcome);

} // namespace tarvex_ui::windows::automations::item_editor
