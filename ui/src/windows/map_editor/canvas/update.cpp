#include "windows/map_editor/canvas/update.hpp"

#include "variant/overloaded.hpp"
#include "windows/map_editor/canvas/canvas_actions.hpp"
#include "windows/map_editor/edits.hpp"
#include "windows/map_editor/inspector/update.hpp"
#include "windows/map_editor/canvas/map_canvas.hpp"

namespace tarvex_ui::windows::map_editor::canvas {
namespace {

void set_tool(State& state, MapTool tool) {
    if (!state.view) return;
    if (tool != MapTool::Select && !shown_area_editable(state)) return;
    state.view->tool = tool;
}

// The canvas and its keys change the selection and the map: the inspector shows them.
Update then_sync(State& state, Update update) {
    inspector::inspector_sync(state);
    return update;
}

} // namespace

Update canvas_action_update(State& state, const CanvasAction& action) {
    return then_sync(state, map_editor_canvas_action(state, action));
}

Update canvas_update(State& state, CanvasMessage message) {
    using tarvex_platform::variant::Overloaded;
    return std::visit(
        Overloaded{
            [&](const MapView& canvas) {
                if (!canvas.message) return Update{};
                return map_canvas_update(state, canvas.message->message);
            },
            [&](const commands::CreationResult& created) {
                return then_sync(state, record_creation(state, created));
            },
            [&](const RunAnswered& answered) {
                Update update = edit_ran(state, answered.ran);
                if (answered.form == FormAfterRun::Keep) return update;
                return then_sync(state, std::move(update));
            },
            [&](SetTool chosen) {
                set_tool(state, chosen.tool);
                return Update{};
            },
            [&](LevelUp) { return canvas_action_update(state, canvas_action::LevelUp{}); },
            [&](LevelDown) { return canvas_action_update(state, canvas_action::LevelDown{}); },
            [&](Undo) { return canvas_action_update(state, canvas_action::Undo{}); },
            [&](Redo) { return canvas_action_update(state, canvas_action::Redo{}); },
        },
        message);
}

} // namespace tarvex_ui::windows::map_editor::canvas
