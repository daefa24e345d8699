#pragma once

#include "pane_grid/state.hpp"
#include "pane_layout/pane_node.hpp"
#include "task/task.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_ui::pane_layout {

using sessions::SessionId;
using tarvex_toolkit::pane_grid::SplitId;

/// One top-level column: a split tree and its width relative to the other columns.
struct PaneColumn {
    PaneNode root;
    float weight = 1.0f;
    bool operator==(const PaneColumn&) const = default;
};

/// Where a divider of the grid comes from in the layout.
struct SplitTarget {
    /// The divider between column `index` and all the shown columns to its right.
    struct Column {
        std::size_t index = 0;
        bool operator==(const Column&) const = default;
    };
    /// The split reached by `path` from the root of column `column`.
    struct Node {
        NodePath path{};
        std::size_t column = 0;
        bool operator==(const Node&) const = default;
    };
    std::variant<Column, Node> kind;
    bool operator==(const SplitTarget&) const = default;
};

using PaneGrid = tarvex_toolkit::pane_grid::State<SessionPaneId>;

/// A main window's arrangement of session panes. `columns` is the truth; `grid` and
/// `split_targets` are rebuilt from it after every change and describe it as of the last
/// rebuild (grid pane and split ids are valid only until then). GUI thread only.
struct PaneLayout {
    std::vector<PaneColumn> columns{};
    /// The session whose input line the window focuses.
    std::optional<SessionId> active_session{};
    /// The active session before the last change of `active_session`.
    std::optional<SessionId> previous_session{};
    std::set<SessionPaneId> hidden_panes{};
    /// The pane grid area's width and height at the last view; zero before the first.
    float grid_width = 0;
    float grid_height = 0;
    /// Absent when no pane is shown.
    std::optional<PaneGrid> grid{};
    std::map<SplitId, SplitTarget> split_targets{};
    /// Also show the panes in `hidden_panes`.
    bool show_hidden = false;
};

/// The mean weight of the current columns, or 1 without columns; new columns get it.
[[nodiscard]] float mean_column_weight(const std::vector<PaneColumn>& columns);
/// Every leaf of every column, left to right.
[[nodiscard]] std::vector<SessionPaneId> collect_leaves(const std::vector<PaneColumn>& columns);
/// Whether some column holds the leaf `id`.
[[nodiscard]] bool holds_leaf(const std::vector<PaneColumn>& columns, SessionPaneId id);

/// Exchanges the places of the leaves `a` and `b`; splits, sizes and weights stay.
void swap_panes(std::vector<PaneColumn>& columns, SessionPaneId a, SessionPaneId b);
/// Puts `id` across the full width above (`Before`) or below all columns, folding the
/// columns into one tree that keeps their relative widths.
void wrap_layout_with_pane(std::vector<PaneColumn>& columns, SplitOrder order, SessionPaneId id);
/// Removes the leaf `id` from the first column holding it (deleting the column when it was
/// the column's only pane), without a rebuild. Whether some column held it.
bool remove_leaf_from_columns(std::vector<PaneColumn>& columns, SessionPaneId id);

/// Rebuilds `grid` and `split_targets` from the columns, the hidden panes and the grid size.
/// A window whose panes are all hidden shows them all.
void rebuild_pane_grid(PaneLayout& layout);

/// Takes the grid's new size; a layout holding a fixed-length split is rebuilt, so that split
/// keeps its length, including one made before the grid had a size at all.
void resize_pane_grid(PaneLayout& layout, float width, float height);
/// Removes `id` and rebuilds. True when the window now shows no pane; false, changing
/// nothing (not even `hidden_panes`), when the layout does not hold `id`.
bool remove_pane_from_layout(PaneLayout& layout, SessionPaneId id);
/// Moves the dragged grid pane to where it was dropped inside the same grid, then rebuilds.
/// Unknown panes and a pane dropped on itself change nothing.
void apply_pane_drop(PaneLayout& layout, tarvex_toolkit::pane_grid::PaneId grid_pane,
                     const tarvex_toolkit::pane_grid::Target& target);

/// The input line widget id of a session's record; none when there is no record.
using InputIdOf = std::function<std::optional<std::string>(SessionId)>;
/// Keeps `active_session` on a session the layout shows: the previous active session when
/// it still has a pane here, else the lowest shown session id. Focuses the new active
/// session's input line when its main pane is in the layout.
[[nodiscard]] tarvex_toolkit::task::Command refresh_active_session(PaneLayout& layout,
                                                                   const InputIdOf& input_id_of);

} // namespace tarvex_ui::pane_layout
