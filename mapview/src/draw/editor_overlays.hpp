#pragma once

#include "canvas/frame.hpp"
#include "input/map_input.hpp"
#include "model/area_index.hpp"
#include "view/editor_state.hpp"

#include <optional>

namespace tarvex_mapview::draw {

namespace canvas = tarvex_toolkit::canvas;
namespace element = tarvex_toolkit::element;

/// The background grid: a faint dot on every whole map point of `visible`, above zoom 20.
void draw_grid_dots(canvas::Frame& frame, const element::Rectangle& visible, float zoom);
/// The frame around a selected room centred at (x, y).
void draw_room_selection(canvas::Frame& frame, float x, float y, element::Color accent);
/// The outline of a selected label or shape.
void draw_item_outline(canvas::Frame& frame, const element::Rectangle& box, element::Color accent);

/// What the overlays of one editor draw read.
struct OverlayInputs {
    const view::MapEditorViewState& state;
    const tarvex_maps::model::AreaIndex& area;
    const input::MapInteraction* interaction = nullptr;
    std::optional<element::Point> cursor;
    element::Rectangle bounds;
    element::Color accent;
};

/// Selection highlights (or the moved selection), the gesture preview, the resize handles and
/// the add-room ghost, in that order; inside the view transform.
void draw_editor_overlays(canvas::Frame& frame, const OverlayInputs& in);

} // namespace tarvex_mapview::draw
