/*
 * Keeps a window's pane arrangement and the grid drawn from it in step. Edits change only the
 * columns' split trees; `rebuild_pane_grid` then derives a fresh grid configuration, going column
 * by column through `build_chain` and down each tree through `build_node`. Both hand back a
 * `Built`, whose list of targets grows in the same order as its splits, so that each divider can
 * be traced back to a column or a tree node. Grid ids last only until the next rebuild, so code
 * that receives one looks up its session pane first, edits, and rebuilds last.
 */
#include "pane_layout/pane_layout.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>
#include <utility>

namespace tarvex_ui::pane_layout {
namespace {

namespace pane_grid = tarvex_toolkit::pane_grid;
using Configuration = pane_grid::Configuration<SessionPaneId>;

/// Half the grid's spacing: each side of a divider gives up this much.
constexpr float kHalfSpacing = 2.0f;
/// The grid's minimum pane size; a fixed split never squeezes a side below it.
constexpr float kMinPaneSize = 50.0f;
/// Columns keep at least this share of the width next to the rest.
constexpr float kMinColumnShare = 0.05f;
constexpr float kMaxColumnShare = 0.95f;

/// A grid configuration with its splits' targets in pre-order.
struct Built {
    // One entry in `targets` per split in `configuration`; `join` is the step that adds a split,
    // and it adds both together.
    Configuration configuration;
    std::vector<SplitTarget> targets;
};

// The estimated size of the area a subtree will get. It is carried down the build because a fixed
// split needs its real length to become a ratio.
struct Extent {
    float width = 0;
    float height = 0;
};

/// Which leaves a build leaves out; null shows every leaf.
using Hidden = const std::set<SessionPaneId>*;

// A share of 0.5 in a length of 400 gives 198, as the divider takes 2 from each side. The floor at
// zero covers areas too small to hold even that.
float part_length(float length, float share) {
    return std::max(length * share - kHalfSpacing, 0.0f);
}

// Only the length along the axis is divided; both parts keep the full extent across it.
std::pair<Extent, Extent> split_extents(SplitAxis axis, Extent whole, float ratio) {
    if (axis == SplitAxis::Vertical) {
        return {{part_length(whole.width, ratio), whole.height},
                {part_length(whole.width, 1 - ratio), whole.height}};
    }
    return {{whole.width, part_length(whole.height, ratio)},
            {whole.width, part_length(whole.height, 1 - ratio)}};
}

// Turns a stored size into the first child's share. Fixed example: 100 pixels in a length of 400
// gives (100 + 2) / 400 = 0.255, and `part_length` takes the 2 off again, leaving exactly 100.
// When the second side is the fixed one, the first gets 1 - 0.255 = 0.745.
float split_ratio(const PaneNode::Split& split, Extent extent) {
    if (const auto* ratio = std::get_if<SplitSize::Ratio>(&split.size.kind)) return ratio->value;
    const auto& fixed = std::get<SplitSize::Fixed>(split.size.kind);
    const float length = split.axis == SplitAxis::Vertical ? extent.width : extent.height;
    // Covers the zero size before the first view, which would otherwise be divided by. Below twice
    // the minimum, `low` would also exceed `1 - low`, and `std::clamp` requires ordered bounds.
    if (!std::isfinite(length) || length <= 2 * kMinPaneSize) return 0.5f;
    const float low = kMinPaneSize / length;
    const float share = (fixed.pixels + kHalfSpacing) / length;
    // With a length of 400 the bounds are 0.125 and 0.875, so a fixed length of 390 is cut back
    // until the other side has its minimum.
    return std::clamp(fixed.first_side ? share : 1 - share, low, 1 - low);
}

// Puts a new split above two finished parts. Its own target comes first, then those of the first
// part, then those of the second, which is what keeps the list in pre-order.
Built join(SplitAxis axis, float ratio, SplitTarget target, Built first, Built second) {
    Built built{.configuration = Configuration::split(axis, ratio, std::move(first.configuration),
                                                      std::move(second.configuration)),
                .targets = {std::move(target)}};
    built.targets.insert(built.targets.end(), first.targets.begin(), first.targets.end());
    built.targets.insert(built.targets.end(), second.targets.begin(), second.targets.end());
    return built;
}

// Builds the shown part of one column's tree, or nothing when all its leaves are hidden. `path` is
// shared by the whole recursion: each step is pushed before a child is built and popped after it,
// so on return it again names the node it named on entry.
std::optional<Built> build_node(const PaneNode& node, Extent extent, NodePath& path,
                                std::size_t column, Hidden hidden) {
    if (const SessionPaneId* leaf = node.leaf()) {
        if (hidden && hidden->contains(*leaf)) return std::nullopt;
        return Built{.configuration = Configuration::leaf(*leaf), .targets = {}};
    }
    const PaneNode::Split& split = *node.split();
    const float ratio = split_ratio(split, extent);
    const bool first_shown = !hidden || split.first.has_visible_leaf(*hidden);
    const bool second_shown = !hidden || split.second.has_visible_leaf(*hidden);
    // The step is recorded even when the sibling is hidden, so paths always address the real tree
    // and not the reduced one on screen.
    auto build_child = [&](std::uint8_t step, Extent child_extent) {
        path.push_back(step);
        const PaneNode& child = step == 0 ? split.first : split.second;
        std::optional<Built> built = build_node(child, child_extent, path, column, hidden);
        path.pop_back();
        return built;
    };
    // With one side hidden the other takes the whole extent, and the split yields neither a
    // divider nor a target. Passing the divided extent here would give fixed splits further down
    // the wrong share.
    if (first_shown != second_shown) {
        return build_child(first_shown ? 0 : 1, extent);
    }
    if (!first_shown) return std::nullopt;
    const auto [first_extent, second_extent] = split_extents(split.axis, extent, ratio);
    std::optional<Built> first = build_child(0, first_extent);
    std::optional<Built> second = build_child(1, second_extent);
    if (!first || !second) return std::nullopt;
    // Both children have popped their steps by now, so `path` is this split's own and can be
    // copied into the target.
    return join(split.axis, ratio, SplitTarget{SplitTarget::Node{.path = path, .column = column}},
                std::move(*first), std::move(*second));
}

// Nests the columns to the right: the first against all the others, then the second against what
// is left. Weights 1, 1 and 2 with a total of 4 give the first 1/4; the rest recurse with a total
// of 3, so the second gets 1/3 of the remainder, and the last fills what is left. `included` holds
// indices into `columns`, so targets keep the real column index when hidden columns are skipped.
std::optional<Built> build_chain(const std::vector<PaneColumn>& columns,
                                 std::span<const std::size_t> included, Extent extent, float total,
                                 Hidden hidden) {
    if (included.empty()) return std::nullopt;
    const PaneColumn& first_column = columns[included.front()];
    NodePath path;
    if (included.size() == 1) {
        return build_node(first_column.root, extent, path, included.front(), hidden);
    }
    // A weight of 1 in a total of 100 is raised to 0.05, so the column stays wide enough to see. A
    // total of zero or less cannot be divided by and splits evenly.
    const float ratio =
        total > 0 ? std::clamp(first_column.weight / total, kMinColumnShare, kMaxColumnShare)
                  : 0.5f;
    const auto [first_extent, rest_extent] = split_extents(SplitAxis::Vertical, extent, ratio);
    std::optional<Built> first =
        build_node(first_column.root, first_extent, path, included.front(), hidden);
    std::optional<Built> rest =
        build_chain(columns, included.subspan(1), rest_extent, total - first_column.weight, hidden);
    if (!first || !rest) return std::nullopt;
    return join(SplitAxis::Vertical, ratio,
                SplitTarget{SplitTarget::Column{.index = included.front()}}, std::move(*first),
                std::move(*rest));
}

// Also true for a layout without leaves, where it makes no difference because there is nothing to
// build.
bool every_leaf_hidden(const PaneLayout& layout) {
    return std::ranges::all_of(collect_leaves(layout.columns), [&](const SessionPaneId& leaf) {
        return layout.hidden_panes.contains(leaf);
    });
}

// The mean is taken before the insertion, so the new column does not count towards it: beside
// weights 1 and 3 it gets 2.
void add_column(std::vector<PaneColumn>& columns, SplitOrder order, SessionPaneId id) {
    PaneColumn column{.root = PaneNode(id), .weight = mean_column_weight(columns)};
    auto at = order == SplitOrder::Before ? columns.begin() : columns.end();
    columns.insert(at, std::move(column));
}

struct RegionPlacement {
    SplitAxis axis;
    SplitOrder order;
};

// `Center` shares the answer for `Right` only to complete the mapping; `apply_pane_drop` treats a
// drop on the centre as a swap and does not come here.
RegionPlacement placement_of(pane_grid::Region region) {
    switch (region) {
    case pane_grid::Region::Top:
        return {SplitAxis::Horizontal, SplitOrder::Before};
    case pane_grid::Region::Bottom:
        return {SplitAxis::Horizontal, SplitOrder::After};
    case pane_grid::Region::Left:
        return {SplitAxis::Vertical, SplitOrder::Before};
    case pane_grid::Region::Right:
    case pane_grid::Region::Center:
        return {SplitAxis::Vertical, SplitOrder::After};
    }
    return {SplitAxis::Vertical, SplitOrder::After};
}

// The dragged leaf is removed before it is inserted, so the layout never holds it twice.
// `dropped_on` must be a different pane, or the removal would take away the very leaf that is
// searched for next.
void drop_beside(std::vector<PaneColumn>& columns, SessionPaneId dragged, SessionPaneId dropped_on,
                 pane_grid::Region region) {
    remove_leaf_from_columns(columns, dragged);
    const RegionPlacement placement = placement_of(region);
    for (PaneColumn& column : columns) {
        if (pane_node_split(column.root, dropped_on, placement.axis, placement.order,
                            SplitSize{SplitSize::Ratio{0.5f}}, dragged)) {
            return;
        }
    }
    // Reached when no column holds `dropped_on`; the dragged pane is already out of its old place
    // and would be lost without this.
    add_column(columns, SplitOrder::After, dragged);
}

// If the dragged pane was the only one, the removal leaves no columns, and both helpers then
// create a single column of weight 1.
void drop_on_edge(std::vector<PaneColumn>& columns, SessionPaneId dragged, pane_grid::Edge edge) {
    remove_leaf_from_columns(columns, dragged);
    switch (edge) {
    case pane_grid::Edge::Left:
        add_column(columns, SplitOrder::Before, dragged);
        return;
    case pane_grid::Edge::Right:
        add_column(columns, SplitOrder::After, dragged);
        return;
    case pane_grid::Edge::Top:
        wrap_layout_with_pane(columns, SplitOrder::Before, dragged);
        return;
    case pane_grid::Edge::Bottom:
        wrap_layout_with_pane(columns, SplitOrder::After, dragged);
        return;
    }
}

// Counts any pane of the session, not just its main one. The caller's leaves come straight from
// the columns, so panes in `hidden_panes` count too.
bool session_is_shown(const std::vector<SessionPaneId>& leaves, SessionId session) {
    return std::ranges::any_of(leaves,
                               [&](const SessionPaneId& leaf) { return leaf.session == session; });
}

} // namespace

float mean_column_weight(const std::vector<PaneColumn>& columns) {
    if (columns.empty()) return 1.0f;
    const float sum = std::accumulate(columns.begin(), columns.end(), 0.0f,
                                      [](float s, const PaneColumn& c) { return s + c.weight; });
    return sum / static_cast<float>(columns.size());
}

std::vector<SessionPaneId> collect_leaves(const std::vector<PaneColumn>& columns) {
    std::vector<SessionPaneId> leaves;
    for (const PaneColumn& column : columns) {
        column.root.collect_leaves(leaves);
    }
    return leaves;
}

bool holds_leaf(const std::vector<PaneColumn>& columns, SessionPaneId id) {
    return std::ranges::any_of(columns,
                               [&](const PaneColumn& column) { return column.root.contains(id); });
}

// Both places are found before either is written; after the first write `b` would exist twice and
// a search could return the wrong one. Exchanging a leaf for a leaf leaves the tree's shape alone,
// so the second path stays valid.
void swap_panes(std::vector<PaneColumn>& columns, SessionPaneId a, SessionPaneId b) {
    if (a == b) return;
    struct Place {
        PaneColumn* column = nullptr;
        NodePath path;
    };
    auto find = [&](SessionPaneId id) {
        for (PaneColumn& column : columns) {
            Place place{.column = &column, .path = {}};
            if (column.root.path_to(id, place.path)) return place;
        }
        return Place{};
    };
    Place place_a = find(a);
    Place place_b = find(b);
    // With either pane missing nothing is written, as half a swap would duplicate one pane and
    // lose the other.
    if (!place_a.column || !place_b.column) return;
    PaneNode* node_a = place_a.column->root.at(place_a.path);
    if (node_a && node_a->leaf()) *node_a = PaneNode(b);
    PaneNode* node_b = place_b.column->root.at(place_b.path);
    if (node_b && node_b->leaf()) *node_b = PaneNode(a);
}

void wrap_layout_with_pane(std::vector<PaneColumn>& columns, SplitOrder order, SessionPaneId id) {
    if (columns.empty()) {
        columns.push_back(PaneColumn{.root = PaneNode(id), .weight = 1.0f});
        return;
    }
    PaneNode folded = columns.back().root;
    float sum = columns.back().weight;
    // Runs from right to left, since each new split holds one column beside everything already
    // folded to its right. Weights 1, 1 and 2 start with a sum of 2; the middle column gets 1/3,
    // then the first gets 1/4, the same shares `build_chain` computes before its clamp.
    for (auto column = std::next(columns.rbegin()); column != columns.rend(); ++column) {
        sum += column->weight;
        const float ratio = sum > 0 ? column->weight / sum : 0.5f;
        folded = PaneNode(SplitAxis::Vertical, SplitSize{SplitSize::Ratio{ratio}}, column->root,
                          std::move(folded));
    }
    const SplitSize half{SplitSize::Ratio{0.5f}};
    PaneNode root = order == SplitOrder::Before
                        ? PaneNode(SplitAxis::Horizontal, half, id, std::move(folded))
                        : PaneNode(SplitAxis::Horizontal, half, std::move(folded), id);
    columns.clear();
    columns.push_back(PaneColumn{.root = std::move(root), .weight = 1.0f});
}

bool remove_leaf_from_columns(std::vector<PaneColumn>& columns, SessionPaneId id) {
    for (auto column = columns.begin(); column != columns.end(); ++column) {
        const LeafRemoval removal = column->root.remove_leaf(id);
        if (removal == LeafRemoval::NotFound) continue;
        // Erasing invalidates the iterator, which is harmless only because the function returns
        // straight after.
        if (removal == LeafRemoval::IsThisLeaf) columns.erase(column);
        return true;
    }
    return false;
}

// Ratio splits and column weights give the same configuration at any size, so only a fixed split
// makes a rebuild necessary. The new size is stored either way, ready for the next rebuild.
void resize_pane_grid(PaneLayout& layout, float width, float height) {
    if (layout.grid_width == width && layout.grid_height == height) return;
    layout.grid_width = width;
    layout.grid_height = height;
    const auto has_fixed = [](const auto& self, const PaneNode& node) -> bool {
        const PaneNode::Split* split = node.split();
        if (!split) return false;
        return std::holds_alternative<SplitSize::Fixed>(split->size.kind) ||
               self(self, split->first) || self(self, split->second);
    };
    if (std::ranges::any_of(layout.columns, [&](const PaneColumn& column) {
            return has_fixed(has_fixed, column.root);
        })) {
        rebuild_pane_grid(layout);
    }
}

void rebuild_pane_grid(PaneLayout& layout) {
    const bool filtered = !layout.show_hidden && !every_leaf_hidden(layout);
    std::vector<std::size_t> included;
    float total = 0;
    for (std::size_t index = 0; index < layout.columns.size(); ++index) {
        const PaneColumn& column = layout.columns[index];
        // A column without a shown pane gives up its weight as well: with weights 1, 1 and 2 and
        // the middle one hidden, the total is 3 and the first column gets 1/3.
        if (filtered && !column.root.has_visible_leaf(layout.hidden_panes)) continue;
        included.push_back(index);
        total += column.weight;
    }
    std::optional<Built> built =
        build_chain(layout.columns, included, {layout.grid_width, layout.grid_height}, total,
                    filtered ? &layout.hidden_panes : nullptr);
    layout.split_targets.clear();
    if (!built) {
        layout.grid.reset();
        return;
    }
    layout.grid.emplace(std::move(built->configuration));
    const std::vector<SplitId> splits = layout.grid->layout().splits();
    // Pairs by position, which relies on `splits()` listing the dividers in the same pre-order as
    // `targets`. Changing the order in `join` would attach dividers to the wrong splits.
    for (std::size_t index = 0; index < splits.size() && index < built->targets.size(); ++index) {
        layout.split_targets.emplace(splits[index], std::move(built->targets[index]));
    }
}

bool remove_pane_from_layout(PaneLayout& layout, SessionPaneId id) {
    if (!remove_leaf_from_columns(layout.columns, id)) return false;
    // Without this, a pane added later under the same id would start out hidden.
    layout.hidden_panes.erase(id);
    rebuild_pane_grid(layout);
    return !layout.grid;
}

void apply_pane_drop(PaneLayout& layout, pane_grid::PaneId grid_pane,
                     const pane_grid::Target& target) {
    if (!layout.grid) return;
    const SessionPaneId* dragged = layout.grid->get(grid_pane);
    if (!dragged) return;
    // Copied by value because the pointer leads into the grid, which the rebuild replaces.
    const SessionPaneId moving = *dragged;
    if (const auto* edge = std::get_if<pane_grid::Edge>(&target)) {
        drop_on_edge(layout.columns, moving, *edge);
        rebuild_pane_grid(layout);
        return;
    }
    const auto& on_pane = std::get<pane_grid::PaneTarget>(target);
    const SessionPaneId* found = layout.grid->get(on_pane.pane);
    // A pane dropped on itself must stop here: `drop_beside` would remove it, fail to find its
    // target and move it to a new last column.
    if (!found || *found == moving) return;
    const SessionPaneId dropped_on = *found;
    if (on_pane.region == pane_grid::Region::Center) {
        swap_panes(layout.columns, moving, dropped_on);
    } else {
        drop_beside(layout.columns, moving, dropped_on, on_pane.region);
    }
    rebuild_pane_grid(layout);
}

// Returns an empty command when the active session still has a pane, so focus is not pulled back
// on every call. Otherwise the previous session is tried first, then the lowest id: leaves of
// sessions 7, 3 and 5 give 3.
tarvex_toolkit::task::Command refresh_active_session(PaneLayout& layout,
                                                     const InputIdOf& input_id_of) {
    const std::vector<SessionPaneId> leaves = collect_leaves(layout.columns);
    if (layout.active_session && session_is_shown(leaves, *layout.active_session)) return {};
    layout.active_session.reset();
    std::optional<SessionId> candidate;
    if (layout.previous_session && session_is_shown(leaves, *layout.previous_session)) {
        candidate = layout.previous_session;
    } else if (leaves.empty()) {
        // An empty layout keeps `previous_session`, so that session is still preferred if it comes
        // back.
        return {};
    } else {
        candidate = std::ranges::min(leaves, {}, &SessionPaneId::session).session;
    }
    layout.previous_session.reset();
    layout.active_session = candidate;
    const SessionPaneId main_pane{.session = *candidate,
                                  .pane = tarvex_core::session::runtime::kMainPaneId};
    // The session becomes active even without its main pane here; only the focus command is left
    // out.
    if (std::ranges::find(leaves, main_pane) == leaves.end()) return {};
    // Calling an empty `std::function` throws, so a missing lookup is treated like a session
    // without a record.
    std::optional<std::string> input_id = input_id_of ? input_id_of(*candidate) : std::nullopt;
    if (!input_id) return {};
    return tarvex_toolkit::task::focus(std::move(*input_id));
}

} // namespace tarvex_ui::pane_layout
