#include "windows/map_editor/canvas/map_canvas.hpp"

#include "canvas/program.hpp"
#include "draw/map_programs.hpp"
#include "look/theme.hpp"
#include "model/mapper_snapshot.hpp"
#include "windows/map_editor/canvas/canvas_actions.hpp"
#include "windows/map_editor/inspector/update.hpp"

#include <utility>

namespace tarvex_ui::windows::map_editor {
namespace {

namespace element = tarvex_toolkit::element;
namespace view = tarvex_mapview::view;
namespace event = tarvex_mapview::view::editor_event;

} // namespace

Message map_canvas_message(view::MapEditorMessage message) {
    return canvas::MapView{std::make_shared<const MapCanvasMessage>(std::move(message))};
}

element::Element<Message> map_canvas_view(const State& state) {
    static const element::Color accent = tarvex_theme::look::theme_default().accent;
    auto program = tarvex_mapview::draw::map_editor_program(state.view, accent);
    return element::Element<view::MapEditorMessage>(
               // Its shortcuts are the window's keys: a press takes them from the inspector.
               tarvex_toolkit::canvas::canvas(std::move(program)).takes_focus())
        .map(map_canvas_message);
}

Update map_canvas_update(State& state, const view::MapEditorMessage& message) {
    if (!state.view) return {};
    const view::MapEditorEvent reported = view::map_view_update(*state.view, message);
    // Zoom, pan and hover stay in the view; a new selection shows in the inspector.
    if (std::holds_alternative<event::HoverChanged>(reported) ||
        std::holds_alternative<event::Nothing>(reported)) {
        return {};
    }
    if (std::holds_alternative<event::SelectionChanged>(reported)) {
        // The user chose what to select: a label or shape still being made stays out of it.
        state.pending_selection_command.reset();
        inspector::inspector_sync(state);
        return {};
    }
    Update update = map_editor_mutate(state, reported);
    inspector::inspector_sync(state);
    return update;
}

bool map_canvas_locate(State& state, const CurrentLocation& location) {
    if (!state.view) return false;
    EditorView& shown = *state.view;
    std::optional<view::RoomKey> position;
    if (location.room_number) position = view::RoomKey{location.area, *location.room_number};
    if (position == shown.player_position && shown.area) return false;
    // The canvas follows the player into another area it holds; a move inside the area leaves
    // the area the user is looking at, and an area the maps lack takes nothing away.
    const bool entered = !shown.player_position || shown.player_position->area_id != location.area;
    shown.player_position = position;
    const auto& snapshot = editor_snapshot(state);
    const bool held = snapshot && snapshot->areas.contains(location.area);
    if (!shown.area || (entered && held && shown.area != location.area))
        view::map_view_set_area(shown, location.area);
    return true;
}

} // namespace tarvex_ui::windows::map_editor
