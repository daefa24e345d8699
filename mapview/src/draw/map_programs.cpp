#include "draw/map_programs.hpp"

namespace tarvex_mapview::draw {

canvas::Program<view::PlainMapMessage, PlainCanvasState>
plain_map_view_program(std::shared_ptr<view::PlainMapViewState> state) {
    canvas::Program<view::PlainMapMessage, PlainCanvasState> program;
    // The view state outlives the canvas state: the draw writes the canvas size into it.
    program.draw = [state = std::move(state)](
                       const PlainCanvasState&, canvas::Frame& frame, element::Rectangle bounds,
                       std::optional<element::Point>) { map_view_draw(*state, frame, bounds); };
    return program;
}

canvas::Program<view::MapEditorMessage, EditorCanvasState>
map_editor_program(std::shared_ptr<view::MapEditorViewState> state, element::Color accent) {
    canvas::Program<view::MapEditorMessage, EditorCanvasState> program;
    program.draw = [state = std::move(state),
                    accent](const EditorCanvasState&, canvas::Frame& frame,
                            element::Rectangle bounds, std::optional<element::Point>) {
        draw_map_geometry(*state, frame, bounds, accent);
    };
    return program;
}

} // namespace tarvex_mapview::draw
