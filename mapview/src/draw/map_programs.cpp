/*
 * Builds the two canvas programs, one for the plain map view and one for the map editor, as sets
 * of draw, update and cursor callbacks. Callbacks that read the view state hold their own copy of
 * the shared pointer, so the state lives at least as long as they do. The input handlers take that
 * state as const and write only to the per-canvas state beside it; changes to the view leave as
 * messages in the returned action.
 */
#include "draw/map_programs.hpp"

namespace tarvex_mapview::draw {

canvas::Cursor canvas_cursor(element::CursorShape shape) {
    using S = element::CursorShape;
    switch (shape) {
    case S::Default:
        return canvas::Cursor::Default;
    case S::Pointer:
        return canvas::Cursor::Pointer;
    case S::Text:
        return canvas::Cursor::Text;
    case S::Grab:
        return canvas::Cursor::Grab;
    case S::Grabbing:
        return canvas::Cursor::Grabbing;
    case S::Crosshair:
        return canvas::Cursor::Crosshair;
    case S::NotAllowed:
        return canvas::Cursor::NotAllowed;
    case S::Move:
        return canvas::Cursor::Move;
    case S::ResizeHorizontal:
        return canvas::Cursor::ResizeHorizontal;
    case S::ResizeVertical:
        return canvas::Cursor::ResizeVertical;
    case S::ResizeDiagonalUp:
        return canvas::Cursor::ResizeDiagonalUp;
    case S::ResizeDiagonalDown:
        return canvas::Cursor::ResizeDiagonalDown;
    }
    // Reached only by a value that no case names. The switch has no default, so a shape added
    // later shows the default cursor until it gets a case.
    return canvas::Cursor::Default;
}

canvas::Program<view::PlainMapMessage, input::PlainCanvasState>
plain_map_view_program(std::shared_ptr<view::PlainMapViewState> state) {
    canvas::Program<view::PlainMapMessage, input::PlainCanvasState> program;
    // The view state is shared with the session's registry; the draw writes the canvas size
    // into it.
    program.draw = [state](const input::PlainCanvasState&, canvas::Frame& frame,
                           element::Rectangle bounds,
                           std::optional<element::Point>) { map_view_draw(*state, frame, bounds); };
    // The canvas state comes in by mutable reference because the pan anchor and the modifier keys
    // must survive from one event to the next.
    program.update = [state](input::PlainCanvasState& canvas_state, const canvas::Event& event,
                             element::Rectangle bounds, std::optional<element::Point> cursor) {
        return input::plain_map_canvas_update(canvas_state, *state, event, bounds, cursor);
    };
    program.cursor = [](const input::PlainCanvasState&, element::Rectangle,
                        std::optional<element::Point>) { return canvas::Cursor::Default; };
    return program;
}

canvas::Program<view::MapEditorMessage, input::MapInteraction>
map_editor_program(std::shared_ptr<view::MapEditorViewState> state, element::Color accent) {
    canvas::Program<view::MapEditorMessage, input::MapInteraction> program;
    // The accent is copied in, so a new colour needs a new program. The interaction is passed
    // along because the running gesture is kept there, not in the view state.
    program.draw = [state, accent](const input::MapInteraction& interaction, canvas::Frame& frame,
                                   element::Rectangle bounds,
                                   std::optional<element::Point> cursor) {
        draw_map_geometry(*state, frame, bounds, accent, &interaction, cursor);
    };
    program.update = [state](input::MapInteraction& interaction, const canvas::Event& event,
                             element::Rectangle bounds, std::optional<element::Point> cursor) {
        return input::map_editor_canvas_update(interaction, *state, event, bounds, cursor);
    };
    program.cursor = [state](const input::MapInteraction& interaction, element::Rectangle bounds,
                             std::optional<element::Point> cursor) {
        return canvas_cursor(input::map_editor_cursor(*state, interaction, bounds, cursor));
    };
    return program;
}

} // namespace tarvex_mapview::draw
