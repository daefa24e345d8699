/*
 * Builds a layout split from two finished sides, taking ownership of both and making the ratio
 * usable.
 */
#include "pane_grid/state.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace tarvex_toolkit::pane_grid {

Layout::Node split_node(SplitId id, SplitAxis axis, float ratio, Layout::Node first,
                        Layout::Node second) {
    auto split = std::make_unique<Layout::Split>();
    split->id = id;
    split->axis = axis;
    // clamp would let NaN through, hence isfinite; infinity also halves, 1.5 becomes 1.
    split->ratio = std::isfinite(ratio) ? std::clamp(ratio, 0.0f, 1.0f) : 0.5f;
    split->first = std::move(first);
    split->second = std::move(second);
    return Layout::Node{std::move(split)};
}

} // namespace tarvex_toolkit::pane_grid
