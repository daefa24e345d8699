#pragma once

#include "element/element.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/update.hpp"

namespace tarvex_ui::windows::map_editor {

struct MapCanvasMessage {
    tarvex_mapview::view::MapEditorMessage message;
};

/// The window's message for a message of its canvas.
[[nodiscard]] Message map_canvas_message(tarvex_mapview::view::MapEditorMessage message);

/// The editor's canvas over the shown area.
[[nodiscard]] tarvex_toolkit::element::Element<Message> map_canvas_view(const State& state);

/// Applies a message of the canvas: zoom, pan, selection and hover stay in the view; moves,
/// resizes and new rooms, exits, labels and shapes go to the editor's mapper, only when the
/// shown area may be edited. Creations that need storage's id come back as a task.
[[nodiscard]] Update map_canvas_update(State& state,
                                       const tarvex_mapview::view::MapEditorMessage& message);

/// A label or shape made on the canvas joins the selection once it has its id, when its area
/// is still shown.
[[nodiscard]] Update map_item_created(State& state, ItemCreated created);

/// The player's room as the sessions reported it: marked on the canvas; the first report
/// shows its area when none is shown.
void map_canvas_locate(State& state, const CurrentLocation& location);

} // namespace tarvex_ui::windows::map_editor
