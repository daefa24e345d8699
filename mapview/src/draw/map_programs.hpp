#pragma once

#include "canvas/program.hpp"
#include "draw/draw_pass.hpp"

#include <memory>

namespace tarvex_mapview::draw {

/// The canvas-side state of the plain view (its input gestures come with the pointer
/// handling); empty for now.
struct PlainCanvasState {};
/// The canvas-side state of the editor's canvas.
struct EditorCanvasState {};

/// A canvas program drawing the shared plain view state.
[[nodiscard]] canvas::Program<view::PlainMapMessage, PlainCanvasState>
plain_map_view_program(std::shared_ptr<view::PlainMapViewState> state);

/// A canvas program drawing the map editor's state, selection frames in `accent`.
[[nodiscard]] canvas::Program<view::MapEditorMessage, EditorCanvasState>
map_editor_program(std::shared_ptr<view::MapEditorViewState> state, element::Color accent);

} // namespace tarvex_mapview::draw
