#pragma once

#include "windows/map_editor/canvas/message.hpp"
#include "windows/map_editor/update.hpp"

// The canvas's arm of the editor's update: its gestures, the tools, the level and the history.
// What changes the selection or the map, the inspector shows at once.
namespace tarvex_ui::windows::map_editor::canvas {

[[nodiscard]] Update canvas_update(State& state, CanvasMessage message);

/// A key of the canvas, or a toolbar button standing for one.
[[nodiscard]] Update canvas_action_update(State& state, const CanvasAction& action);

} // namespace tarvex_ui::windows::map_editor::canvas
