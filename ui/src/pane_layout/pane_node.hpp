#pragma once

#include "pane_grid/layout.hpp"
#include "sessions/session_records.hpp"

#include <cstdint>
#include <memory>
#include <set>
#include <variant>
#include <vector>

namespace tarvex_ui::pane_layout {

using sessions::SessionPaneId;
/// Side by side (`Vertical`: first left, second right) or stacked (`Horizontal`: first above).
using tarvex_toolkit::pane_grid::SplitAxis;

/// How a split shares its length between its two children.
struct SplitSize {
    /// The first child's share, used as stored (no clamp).
    struct Ratio {
        float value = 0.5f;
        bool operator==(const Ratio&) const = default;
    };
    /// One child keeps `pixels` along the split's axis: the first when `first_side`, else
    /// the second. The share follows the grid's size at every rebuild.
    struct Fixed {
        bool first_side = true;
        float pixels = 0;
        bool operator==(const Fixed&) const = default;
    };
    std::variant<Ratio, Fixed> kind = Ratio{};
    bool operator==(const SplitSize&) const = default;
};

/// A step from a split to one of its children: 0 to `first`, 1 to `second`.
using NodePath = std::vector<std::uint8_t>;

/// What `PaneNode::remove_leaf` did.
enum class LeafRemoval {
    NotFound,
    /// Removed below this node; this node stays.
    RemovedBelow,
    /// This node is the leaf itself: the caller must remove it.
    IsThisLeaf
};

/// One node of a column's split tree: a pane, or a split owning its two children.
/// Copying copies the whole subtree.
struct PaneNode {
    struct Split;
    std::variant<SessionPaneId, std::unique_ptr<Split>> content;

    PaneNode(SessionPaneId leaf) : content(leaf) {}
    PaneNode(SplitAxis axis, SplitSize size, PaneNode first, PaneNode second);
    PaneNode(const PaneNode& other);
    PaneNode& operator=(const PaneNode& other);
    PaneNode(PaneNode&&) noexcept = default;
    PaneNode& operator=(PaneNode&&) noexcept = default;
    ~PaneNode();

    const SessionPaneId* leaf() const { return std::get_if<SessionPaneId>(&content); }
    const Split* split() const;
    Split* split();

    /// Removes the leaf `id`; a split whose child goes is replaced by its other child.
    LeafRemoval remove_leaf(SessionPaneId id);
    /// Appends every leaf, first subtree before second.
    void collect_leaves(std::vector<SessionPaneId>& leaves) const;
    bool contains(SessionPaneId id) const;
    /// Some leaf is not in `hidden` (always true when `hidden` is empty).
    bool has_visible_leaf(const std::set<SessionPaneId>& hidden) const;
    /// Fills `path` with the way to the leaf `id`; false (path as it was) when absent.
    bool path_to(SessionPaneId id, NodePath& path) const;
    /// The node `path` leads to, or null when the path leaves the tree.
    const PaneNode* at(const NodePath& path) const;
    PaneNode* at(const NodePath& path);

    bool operator==(const PaneNode& other) const;
};

struct PaneNode::Split {
    SplitAxis axis = SplitAxis::Vertical;
    PaneNode first;
    PaneNode second;
    SplitSize size;
};

/// Where a pane goes relative to the leaf it splits.
enum class SplitOrder { Before, After };

/// Replaces the first leaf equal to `target` (depth first) by a split of `axis` and `size`
/// holding `target` and `added`, `added` first when `order` is `Before`. False when no leaf
/// equals `target`.
bool pane_node_split(PaneNode& node, SessionPaneId target, SplitAxis axis, SplitOrder order,
                     SplitSize size, SessionPaneId added);

} // namespace tarvex_ui::pane_layout
