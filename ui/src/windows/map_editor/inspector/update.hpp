#pragma once

#include "windows/map_editor/inspector/message.hpp"
#include "windows/map_editor/update.hpp"

// The inspector's edits: each message keeps what was typed in the form and, once it is valid,
// commits that one field of the selected room, exit, label or shape (or of the shown area) as
// one undoable command; successive edits of one field merge into one undo step.
namespace tarvex_ui::windows::map_editor::inspector {

[[nodiscard]] Update map_editor_inspector_update(State& state, InspectorMessage message);

/// Rebuilds the form from the map for the shown area and the selection.
void inspector_sync(State& state);

/// Lists the shown area's tags and the exits' target maps again, keeping the form as typed.
void inspector_rebuild_catalogue(State& state);

} // namespace tarvex_ui::windows::map_editor::inspector
