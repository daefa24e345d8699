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
/// resizes and new rooms, exits, labels and shapes become commands (`map_editor_mutate`).
[[nodiscard]] Update map_canvas_update(State& state,
                                       const tarvex_mapview::view::MapEditorMessage& message);

/// The player's room as the sessions reported it: marked on the canvas; the first report
/// shows its area when none is shown. Whether the canvas changed.
[[nodiscard]] bool map_canvas_locate(State& state, const CurrentLocation& location);

} // namespace tarvex_ui::windows::map_editor
