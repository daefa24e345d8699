#pragma once

#include "view/map_item.hpp"
#include "windows/map_editor/commands/edit_history.hpp"

#include <cstdint>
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

/// What the inspector does once an edit's run has answered: the map's edits show in it, its
/// own edits are what it shows already.
enum class FormAfterRun : std::uint8_t { Load, Keep };
/// An edit's run answered.
struct RunAnswered {
    commands::EditRan ran;
    FormAfterRun form = FormAfterRun::Load;
};

/// A creation's answer (`commands::CreationResult`) goes back to the command awaiting it, and
/// a run's to the command it ran.
using CanvasMessage = std::variant<MapView, commands::CreationResult, RunAnswered, SetTool, LevelUp,
                                   LevelDown, Undo, Redo>;

} // namespace tarvex_ui::windows::map_editor::canvas
