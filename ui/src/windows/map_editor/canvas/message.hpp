#pragma once

#include "view/map_item.hpp"
#include "windows/map_editor/commands/command_run.hpp"

#include <memory>
#include <variant>

namespace tarvex_ui::windows::map_editor {
struct MapCanvasMessage;
} // namespace tarvex_ui::windows::map_editor

// What the map canvas and the toolbar's tools, level and history buttons report.
namespace tarvex_ui::windows::map_editor::canvas {

/// A message of the map canvas (shared: messages are copied into every handler).
struct MapView {
    std::shared_ptr<const MapCanvasMessage> message;
};
struct SetTool {
    tarvex_mapview::view::MapTool tool = tarvex_mapview::view::MapTool::Select;
};
// The toolbar's buttons for the level and the history.
struct LevelUp {};
struct LevelDown {};
struct Undo {};
struct Redo {};

/// A creation's answer (`commands::CreationResult`) goes back to the command awaiting it.
using CanvasMessage =
    std::variant<MapView, commands::CreationResult, SetTool, LevelUp, LevelDown, Undo, Redo>;

} // namespace tarvex_ui::windows::map_editor::canvas
