#pragma once

#include "event/event.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/update.hpp"

// What the canvas's gestures and keys do to the shown area: each builds one command from the
// current snapshot and applies it through the history.
namespace tarvex_ui::windows::map_editor {

/// A gesture of the canvas that changes the map: moves, resizes, new rooms, exits, labels and
/// shapes. Refused, with an info line, on an area the user may only view.
[[nodiscard]] Update map_editor_mutate(State& state,
                                       const tarvex_mapview::view::MapEditorEvent& mutation);

/// A key of the canvas, or a toolbar button standing for one.
[[nodiscard]] Update map_editor_canvas_action(State& state, const CanvasAction& action);

/// The canvas action a key press no widget took stands for: arrows nudge, Page Up and Down
/// change the level (with Ctrl they move the selection there), Backspace and Delete delete,
/// Escape; with Ctrl, Z undoes (Shift+Z and Y redo), C copies, X cuts and V pastes.
[[nodiscard]] std::optional<CanvasAction>
keyboard_shortcut_action(const tarvex_toolkit::event::Event& happened,
                         tarvex_toolkit::event::Status status);

/// Copies the selection of the shown area into the shared clipboard; rooms only where the
/// owner lets them be copied (a refusal shows the notice). Whether anything was copied.
[[nodiscard]] bool copy_selection_to_clipboard(State& state);

} // namespace tarvex_ui::windows::map_editor
