#pragma once

#include "element/geometry.hpp"
#include "pane_grid/layout.hpp"

#include <cstdint>
#include <optional>
#include <variant>

namespace tarvex_toolkit::pane_grid {

/// A pane was picked up by its title bar.
struct Picked {
    PaneId pane;
};
/// A picked pane was let go over a target.
struct Dropped {
    PaneId pane;
    Target target;
};
/// A picked pane was let go over no target: on itself, in a gap, or outside the grid.
/// Where on the screen, so a drop on another window can still be recognised.
struct Canceled {
    PaneId pane;
    std::optional<element::Point> screen_position;
};
using DragEvent = std::variant<Picked, Dropped, Canceled>;

/// A pane of another grid was let go over this one: a move between grids, possibly in
/// different windows of the process.
struct Received {
    /// The handle of the grid the pane came from (`PaneGridWidget::handle`).
    std::uint64_t source_grid = 0;
    /// The pane's id in that grid.
    PaneId pane;
    /// Where it was let go, in this grid's coordinates.
    element::Point position;
};

/// A divider was dragged: the split's new ratio.
struct ResizeEvent {
    SplitId split;
    float ratio = 0.5f;
};

} // namespace tarvex_toolkit::pane_grid
