/*
 * Implements the split tree behind a column, where a node holds either a pane id or a `Split` it
 * owns on the heap. The recursive methods test `leaf()` first and take `split()` as non-null
 * otherwise. That holds for every node except a split that has been moved from, which has neither
 * and may only be assigned to or destroyed.
 */
#include "pane_layout/pane_node.hpp"

#include <utility>

namespace tarvex_ui::pane_layout {

PaneNode::PaneNode(SplitAxis axis, SplitSize size, PaneNode first, PaneNode second)
    : content(std::make_unique<Split>(Split{
          .axis = axis, .first = std::move(first), .second = std::move(second), .size = size})) {}

// `unique_ptr` cannot be copied, so the node starts as a placeholder leaf and the assignment then
// fills in the real content.
PaneNode::PaneNode(const PaneNode& other) : content(SessionPaneId{}) { *this = other; }

PaneNode& PaneNode::operator=(const PaneNode& other) {
    if (this == &other) return *this;
    if (const SessionPaneId* id = other.leaf()) {
        content = *id;
        return *this;
    }
    const Split& split = *other.split();
    // Copying the `Split` copies its two child nodes through this same operator, so the recursion
    // reaches down to the leaves and no part is shared.
    content = std::make_unique<Split>(split);
    return *this;
}

// Defined here because `unique_ptr` can delete a `Split` only where that type is complete, and
// inside the class it is merely declared.
PaneNode::~PaneNode() = default;

const PaneNode::Split* PaneNode::split() const {
    const auto* split = std::get_if<std::unique_ptr<Split>>(&content);
    return split ? split->get() : nullptr;
}

PaneNode::Split* PaneNode::split() {
    auto* split = std::get_if<std::unique_ptr<Split>>(&content);
    return split ? split->get() : nullptr;
}

// A node cannot delete itself, so a matching leaf reports `IsThisLeaf` and the split above puts
// the sibling in its own place. Removing B from (A, (B, C)) turns the inner split into C and
// leaves (A, C).
LeafRemoval PaneNode::remove_leaf(SessionPaneId id) {
    if (const SessionPaneId* own = leaf()) {
        return *own == id ? LeafRemoval::IsThisLeaf : LeafRemoval::NotFound;
    }
    Split& node = *split();
    LeafRemoval first = node.first.remove_leaf(id);
    if (first == LeafRemoval::IsThisLeaf) {
        // The survivor lives inside the `Split` that the assignment to `*this` destroys, so it is
        // moved out to a local first.
        PaneNode survivor = std::move(node.second);
        *this = std::move(survivor);
        return LeafRemoval::RemovedBelow;
    }
    if (first == LeafRemoval::RemovedBelow) return LeafRemoval::RemovedBelow;
    LeafRemoval second = node.second.remove_leaf(id);
    if (second != LeafRemoval::IsThisLeaf) return second;
    PaneNode survivor = std::move(node.first);
    *this = std::move(survivor);
    return LeafRemoval::RemovedBelow;
}

void PaneNode::collect_leaves(std::vector<SessionPaneId>& leaves) const {
    if (const SessionPaneId* own = leaf()) {
        leaves.push_back(*own);
        return;
    }
    split()->first.collect_leaves(leaves);
    split()->second.collect_leaves(leaves);
}

bool PaneNode::contains(SessionPaneId id) const {
    if (const SessionPaneId* own = leaf()) return *own == id;
    return split()->first.contains(id) || split()->second.contains(id);
}

bool PaneNode::has_visible_leaf(const std::set<SessionPaneId>& hidden) const {
    if (const SessionPaneId* own = leaf()) return !hidden.contains(*own);
    return split()->first.has_visible_leaf(hidden) || split()->second.has_visible_leaf(hidden);
}

// Steps are appended to what `path` already holds, so a caller wanting a path from this node
// passes an empty one. A failed branch pops its step again; a match leaves the steps in place.
bool PaneNode::path_to(SessionPaneId id, NodePath& path) const {
    if (const SessionPaneId* own = leaf()) return *own == id;
    const std::uint8_t steps[] = {0, 1};
    for (std::uint8_t step : steps) {
        path.push_back(step);
        const PaneNode& child = step == 0 ? split()->first : split()->second;
        if (child.path_to(id, path)) return true;
        path.pop_back();
    }
    return false;
}

// An empty path yields this node itself.
const PaneNode* PaneNode::at(const NodePath& path) const {
    const PaneNode* node = this;
    for (std::uint8_t step : path) {
        const Split* split = node->split();
        if (!split) return nullptr;
        node = step == 0 ? &split->first : &split->second;
    }
    return node;
}

PaneNode* PaneNode::at(const NodePath& path) {
    return const_cast<PaneNode*>(std::as_const(*this).at(path));
}

bool PaneNode::operator==(const PaneNode& other) const {
    // Past this line both nodes are splits, so the two dereferences below are valid.
    if (leaf() || other.leaf()) return leaf() && other.leaf() && *leaf() == *other.leaf();
    const Split& a = *split();
    const Split& b = *other.split();
    return a.axis == b.axis && a.size == b.size && a.first == b.first && a.second == b.second;
}

// Splitting B in (A, B) with `Before` and C added gives (A, (C, B)). The ids are passed by value,
// so overwriting the node that held the target does not disturb them.
bool pane_node_split(PaneNode& node, SessionPaneId target, SplitAxis axis, SplitOrder order,
                     SplitSize size, SessionPaneId added) {
    if (const SessionPaneId* own = node.leaf()) {
        if (*own != target) return false;
        node = order == SplitOrder::Before ? PaneNode(axis, size, added, target)
                                           : PaneNode(axis, size, target, added);
        return true;
    }
    PaneNode::Split& split = *node.split();
    // The short circuit stops at the first match, so `added` is inserted at most once.
    return pane_node_split(split.first, target, axis, order, size, added) ||
           pane_node_split(split.second, target, axis, order, size, added);
}

} // namespace tarvex_ui::pane_layout
