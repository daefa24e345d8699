#pragma once

#include "canvas/frame.hpp"
#include "input/map_input.hpp"
#include "view/editor_state.hpp"
#include "view/plain_state.hpp"

#include <cstddef>
#include <optional>

namespace tarvex_mapview::draw {

namespace canvas = tarvex_toolkit::canvas;
namespace element = tarvex_toolkit::element;

/// What the plain view's pass drew on the shown level (ghost levels are not counted).
struct DrawCounts {
    std::size_t rooms = 0;
    std::size_t connections = 0;
};

/// The map rectangle a canvas of `size` shows around `translation` at `zoom`.
[[nodiscard]] element::Rectangle visible_rectangle(element::Vector translation, float zoom,
                                                   element::Size size);

/// The map editor's canvas: grid, ghost levels L - 1 and L + 1, the shown level, the player
/// marker, the selection and the previews of `interaction`'s gesture. `bounds` in window
/// pixels; the frame's origin is their corner.
void draw_map_geometry(view::MapEditorViewState& state, canvas::Frame& frame,
                       element::Rectangle bounds, element::Color accent,
                       const input::MapInteraction* interaction = nullptr,
                       std::optional<element::Point> cursor = std::nullopt);

/// The plain view: ghost levels L ± 2 and L ± 1, the shown level, the player marker, all at
/// the animated opacity; with `TARVEX_MAP_DEBUG` a statistics line on standard error.
/// Answers the counts when the area was drawn.
std::optional<DrawCounts> map_view_draw(view::PlainMapViewState& state, canvas::Frame& frame,
                                        element::Rectangle bounds);

} // namespace tarvex_mapview::draw
