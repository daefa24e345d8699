#pragma once

#include "canvas/program.hpp"
#include "draw/draw_pass.hpp"
#include "input/map_input.hpp"

#include <memory>

namespace tarvex_mapview::draw {

/// The canvas cursor of a map cursor shape.
[[nodiscard]] canvas::Cursor canvas_cursor(element::CursorShape shape);

/// A canvas program drawing the shared plain view state and turning pointer events into its
/// messages.
[[nodiscard]] canvas::Program<view::PlainMapMessage, input::PlainCanvasState>
plain_map_view_program(std::shared_ptr<view::PlainMapViewState> state);

/// A canvas program drawing the map editor's state, its highlights and previews in `accent`,
/// and turning pointer events into the editor's messages.
[[nodiscard]] canvas::Program<view::MapEditorMessage, input::MapInteraction>
map_editor_program(std::shared_ptr<view::MapEditorViewState> state, element::Color accent);

} // namespace tarvex_mapview::draw
