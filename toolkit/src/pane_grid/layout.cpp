/*
 * Edits a binary tree of splits and turns it into pixel geometry. The helpers with internal
 * linkage walk the tree recursively. The member functions build on them: edits look nodes up by
 * id, and queries derive rectangles afresh from the bounds given, so no geometry is stored. Pane
 * rectangles and dividers both come from `divide`, which keeps a divider exactly in the gap
 * between its sides. Hit tests and drop targets then work on those results. `target_at` says where
 * a drag would land and `drop` carries out such a target.
 */
#include "pane_grid/layout.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace tarvex_toolkit::pane_grid {

namespace {

using element::Point;
using element::Rectangle;
using Node = Layout::Node;
using Split = Layout::Split;

// Panes and splits draw from the same counter, so a pane and a split never share a number either.
// Counting starts at 1, which leaves the default id value 0 unissued.
std::atomic<std::uint64_t> g_next_id{1};

// Copies the subtree deeply because nodes own their splits through unique pointers. Ids are kept,
// so an id taken from the original also finds its counterpart in the copy.
Node clone(const Node& node) {
    if (const auto* pane = std::get_if<PaneId>(&node.content)) return Node{*pane};
    const Split& split = *std::get<std::unique_ptr<Split>>(node.content);
    return Node{std::make_unique<Split>(
        Split{split.id, split.axis, split.ratio, clone(split.first), clone(split.second)})};
}

Split* split_of(Node& node) {
    auto* split = std::get_if<std::unique_ptr<Split>>(&node.content);
    return split ? split->get() : nullptr;
}
const Split* split_of(const Node& node) {
    const auto* split = std::get_if<std::unique_ptr<Split>>(&node.content);
    return split ? split->get() : nullptr;
}
bool is_pane(const Node& node, PaneId pane) {
    const auto* leaf = std::get_if<PaneId>(&node.content);
    return leaf && *leaf == pane;
}

// Searches depth first and returns the node itself rather than the id, so callers can overwrite
// its content in place. The template serves const and mutable trees alike. The pointer is good
// only until the tree is next edited.
template <typename N> N* find_pane(N& node, PaneId pane) {
    if (is_pane(node, pane)) return &node;
    auto* split = split_of(node);
    if (!split) return nullptr;
    if (N* found = find_pane(split->first, pane)) return found;
    return find_pane(split->second, pane);
}

Split* find_split(Node& node, SplitId id) {
    Split* split = split_of(node);
    if (!split) return nullptr;
    if (split->id == id) return split;
    if (Split* found = find_split(split->first, id)) return found;
    return find_split(split->second, id);
}

// Replaces the split holding `pane` by the pane's sibling.
bool remove_pane(Node& node, PaneId pane) {
    Split* split = split_of(node);
    if (!split) return false;
    if (is_pane(split->first, pane)) {
        // The sibling lives inside the split that `node` owns. It is moved out to a local first,
        // because assigning to `node` destroys that split, and `split` dangles from then on.
        Node sibling = std::move(split->second);
        node = std::move(sibling);
        return true;
    }
    if (is_pane(split->second, pane)) {
        Node sibling = std::move(split->first);
        node = std::move(sibling);
        return true;
    }
    return remove_pane(split->first, pane) || remove_pane(split->second, pane);
}

// The size of a split's first side along its axis, in whole pixels, keeping both sides at
// least `min_size` when the room allows it.
float first_side(float total, float ratio, float min_size) {
    // With a total of 100, a ratio of 0.25 and a minimum of 40, the first side goes from 25 up to
    // 40 and the second gets 60. With a total of 60 both minimums cannot fit, so the ratio alone
    // decides and gives 15. The check also keeps the clamp's lower limit from exceeding its upper
    // one, which `std::clamp` does not allow.
    float first = total * ratio;
    if (total >= 2 * min_size) first = std::clamp(first, min_size, total - min_size);
    return std::round(std::max(first, 0.0f));
}

struct Sides {
    Rectangle first;
    Rectangle second;
    Rectangle line;
};

Sides divide(const Split& split, Rectangle bounds, float spacing, float min_size) {
    if (split.axis == SplitAxis::Vertical) {
        const float total = std::max(bounds.width - spacing, 0.0f);
        const float first = first_side(total, split.ratio, min_size);
        return {{bounds.x, bounds.y, first, bounds.height},
                {bounds.x + first + spacing, bounds.y, total - first, bounds.height},
                {bounds.x + first, bounds.y, spacing, bounds.height}};
    }
    const float total = std::max(bounds.height - spacing, 0.0f);
    const float first = first_side(total, split.ratio, min_size);
    return {{bounds.x, bounds.y, bounds.width, first},
            {bounds.x, bounds.y + first + spacing, bounds.width, total - first},
            {bounds.x, bounds.y + first, bounds.width, spacing}};
}

void collect_rectangles(const Node& node, Rectangle bounds, float spacing, float min_size,
                        std::vector<std::pair<PaneId, Rectangle>>& out) {
    if (const auto* pane = std::get_if<PaneId>(&node.content)) {
        out.emplace_back(*pane, bounds);
        return;
    }
    const Split& split = *split_of(node);
    const Sides sides = divide(split, bounds, spacing, min_size);
    collect_rectangles(split.first, sides.first, spacing, min_size, out);
    collect_rectangles(split.second, sides.second, spacing, min_size, out);
}

void collect_dividers(const Node& node, Rectangle bounds, float spacing, float min_size,
                      std::vector<Layout::Divider>& out) {
    const Split* split = split_of(node);
    if (!split) return;
    const Sides sides = divide(*split, bounds, spacing, min_size);
    // `bounds` here is the area of this split alone, not of the grid, because `ratio_at` measures
    // the pointer against it.
    out.push_back({split->id, split->axis, bounds, sides.line});
    collect_dividers(split->first, sides.first, spacing, min_size, out);
    collect_dividers(split->second, sides.second, spacing, min_size, out);
}

// The left and right thirds are tested first and span the full height, so corners belong to them:
// in a 300 by 300 pane, the point (50, 10) is Left, not Top. Points outside the pane also get an
// answer, which `nearest_pane_at` relies on; one to the left of it counts as Left.
Region region_within(const Rectangle& pane, Point point) {
    const float x = point.x - pane.x;
    const float y = point.y - pane.y;
    if (x < pane.width / 3) return Region::Left;
    if (x > pane.width * 2 / 3) return Region::Right;
    if (y < pane.height / 3) return Region::Top;
    if (y > pane.height * 2 / 3) return Region::Bottom;
    return Region::Center;
}

} // namespace

Layout::Layout(PaneId only) : root_{only} {}

// Split pointers in the tree must not be null: `clone`, `panes` and `collect_rectangles` follow
// them without a test.
Layout::Layout(Node root) : root_(std::move(root)) {}

Layout::Layout(const Layout& other) : root_(clone(other.root_)), maximized_(other.maximized_) {}

Layout& Layout::operator=(const Layout& other) {
    if (this == &other) return *this;
    // The clone is complete before `root_` is replaced, so an allocation failure while copying
    // leaves this layout as it was.
    root_ = clone(other.root_);
    maximized_ = other.maximized_;
    return *this;
}

PaneId Layout::fresh_pane() { return PaneId{g_next_id.fetch_add(1)}; }
SplitId Layout::fresh_split() { return SplitId{g_next_id.fetch_add(1)}; }

std::vector<PaneId> Layout::panes() const {
    std::vector<PaneId> panes;
    std::vector<const Node*> pending{&root_};
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        if (const auto* pane = std::get_if<PaneId>(&node->content)) {
            panes.push_back(*pane);
            continue;
        }
        const Split& split = *split_of(*node);
        // The stack pops the last node pushed, so the second side goes in first to come out last.
        // A split of A and a nested split of B and C yields A, B, C.
        pending.push_back(&split.second);
        pending.push_back(&split.first);
    }
    return panes;
}

std::vector<SplitId> Layout::splits() const {
    std::vector<SplitId> splits;
    std::vector<const Node*> pending{&root_};
    while (!pending.empty()) {
        const Split* split = split_of(*pending.back());
        pending.pop_back();
        if (!split) continue;
        splits.push_back(split->id);
        pending.push_back(&split->second);
        pending.push_back(&split->first);
    }
    return splits;
}

bool Layout::contains(PaneId pane) const { return find_pane(root_, pane) != nullptr; }

std::optional<std::pair<PaneId, SplitId>> Layout::split(SplitAxis axis, PaneId pane) {
    // Checked before any id is drawn. It also guarantees that `split_with` finds the pane, so its
    // result can be dereferenced below.
    if (!contains(pane)) return std::nullopt;
    const PaneId added = fresh_pane();
    const auto split = split_with(axis, pane, added, false);
    return std::pair(added, *split);
}

// Turns the leaf into a split in place, so the ancestors and their ratios stay untouched. `added`
// must not be in the tree already, as that is not checked and would leave the same id in two
// leaves; `drop` closes the pane first for this reason.
std::optional<SplitId> Layout::split_with(SplitAxis axis, PaneId pane, PaneId added,
                                          bool added_first) {
    Node* node = find_pane(root_, pane);
    if (!node) return std::nullopt;
    const SplitId id = fresh_split();
    Node first{added_first ? added : pane};
    Node second{added_first ? pane : added};
    node->content =
        std::make_unique<Split>(Split{id, axis, 0.5f, std::move(first), std::move(second)});
    return id;
}

bool Layout::close(PaneId pane) {
    // Fails for an unknown pane and also for a lone root pane, which has no split above it to
    // collapse.
    if (!remove_pane(root_, pane)) return false;
    if (maximized_ == pane) maximized_.reset();
    return true;
}

bool Layout::swap(PaneId a, PaneId b) {
    Node* first = find_pane(root_, a);
    Node* second = find_pane(root_, b);
    // Both nodes are found before either is written, so an unknown id changes nothing. Only the
    // leaf ids trade places; split ids and ratios stay with their positions.
    if (!first || !second) return false;
    first->content = b;
    second->content = a;
    return true;
}

bool Layout::resize(SplitId id, double ratio) {
    Split* split = find_split(root_, id);
    // NaN has to be turned away here, since clamping would let it through into the stored ratio
    // and from there into every rectangle below the split.
    if (!split || !std::isfinite(ratio)) return false;
    split->ratio = static_cast<float>(std::clamp(ratio, 0.0, 1.0));
    return true;
}

bool Layout::drop(PaneId pane, const Target& target) {
    if (const auto* onto = std::get_if<PaneTarget>(&target)) {
        // Everything that could make the later split fail is ruled out before `close` alters the
        // tree, so a refused drop leaves it intact.
        if (onto->pane == pane || !contains(onto->pane)) return false;
        if (onto->region == Region::Center) return swap(pane, onto->pane);
        // Closing may move the target's node, which is why `split_with` looks it up again by id.
        // With A left of B, dropping A on B's Bottom first leaves B alone, then splits it
        // horizontally with B above A.
        if (!close(pane)) return false;
        switch (onto->region) {
        case Region::Top:
            return split_with(SplitAxis::Horizontal, onto->pane, pane, true).has_value();
        case Region::Bottom:
            return split_with(SplitAxis::Horizontal, onto->pane, pane, false).has_value();
        case Region::Left:
            return split_with(SplitAxis::Vertical, onto->pane, pane, true).has_value();
        case Region::Right:
            return split_with(SplitAxis::Vertical, onto->pane, pane, false).has_value();
        case Region::Center:
            return false;
        }
        return false;
    }
    // Also refuses a lone pane, so there is always a remaining tree to put on the other side of
    // the new root split.
    if (!close(pane)) return false;
    const Edge edge = std::get<Edge>(target);
    const bool pane_first = edge == Edge::Top || edge == Edge::Left;
    const SplitAxis axis =
        edge == Edge::Top || edge == Edge::Bottom ? SplitAxis::Horizontal : SplitAxis::Vertical;
    Node rest = std::move(root_);
    Node moved{pane};
    // Both choices test the same flag, so `moved` and `rest` are each moved from exactly once.
    root_.content = std::make_unique<Split>(Split{fresh_split(), axis, 0.5f,
                                                  pane_first ? std::move(moved) : std::move(rest),
                                                  pane_first ? std::move(rest) : std::move(moved)});
    return true;
}

void Layout::maximize(PaneId pane) {
    // Unknown panes are ignored and `close` clears the field, because `pane_rectangles` hands the
    // maximized pane the full bounds without looking it up in the tree.
    if (contains(pane)) maximized_ = pane;
}

std::vector<std::pair<PaneId, Rectangle>> Layout::pane_rectangles(Rectangle bounds, float spacing,
                                                                  float min_size) const {
    std::vector<std::pair<PaneId, Rectangle>> out;
    if (maximized_) {
        out.emplace_back(*maximized_, bounds);
        return out;
    }
    collect_rectangles(root_, bounds, spacing, min_size, out);
    return out;
}

std::vector<Layout::Divider> Layout::dividers(Rectangle bounds, float spacing,
                                              float min_size) const {
    std::vector<Divider> out;
    if (!maximized_) collect_dividers(root_, bounds, spacing, min_size, out);
    return out;
}

std::optional<Layout::Divider> Layout::divider_at(Point point, Rectangle bounds, float spacing,
                                                  float min_size, float leeway) const {
    std::optional<Divider> closest;
    float best = 0;
    for (const Divider& divider : dividers(bounds, spacing, min_size)) {
        const bool vertical = divider.axis == SplitAxis::Vertical;
        const float along = vertical ? point.y - divider.region.y : point.x - divider.region.x;
        const float length = vertical ? divider.region.height : divider.region.width;
        // A divider counts only alongside its own split's area, so a nested one cannot be caught
        // from beyond the side it divides.
        if (along < 0 || along > length) continue;
        const float centre = vertical ? divider.line.x + divider.line.width / 2
                                      : divider.line.y + divider.line.height / 2;
        const float distance = std::abs((vertical ? point.x : point.y) - centre);
        // The reach is measured from the middle of the gap: with spacing 8 and leeway 4, up to 8
        // either way. Where several dividers qualify the nearest wins, and on a tie the outer
        // split, which comes first in pre-order.
        if (distance > spacing / 2 + leeway) continue;
        if (!closest || distance < best) {
            closest = divider;
            best = distance;
        }
    }
    return closest;
}

// The inverse of `divide`, taking the pointer as the middle of the gap. For a vertical divider in
// a region 208 wide from 0, with spacing 8 and a minimum of at most 50, a pointer at 54 gives 50 /
// 200 = 0.25, which places the line at 50 to 58, centred on 54 again.
float Layout::ratio_at(const Divider& divider, Point point, float spacing, float min_size) {
    const bool vertical = divider.axis == SplitAxis::Vertical;
    const float total =
        std::max((vertical ? divider.region.width : divider.region.height) - spacing, 0.0f);
    // No room to share out; this avoids dividing by zero below.
    if (total <= 0) return 0.5f;
    float first =
        (vertical ? point.x - divider.region.x : point.y - divider.region.y) - spacing / 2;
    if (total >= 2 * min_size) {
        first = std::clamp(first, min_size, total - min_size);
    } else {
        first = std::clamp(first, 0.0f, total);
    }
    return first / total;
}

std::optional<Target> Layout::target_at(Point point, Rectangle bounds, float spacing,
                                        float min_size) const {
    if (!bounds.contains(point)) return std::nullopt;
    // The outer bands are thin enough to leave every pane's own regions reachable.
    constexpr float kEdgeBandShare = 0.05f;
    constexpr float kMinEdgeBand = 8;
    // The shorter side sets the band: a 400 by 300 grid gets 15, while a 100 by 100 one would get
    // 5 and is raised to 8. Left and right are tested before top and bottom, so corners go to
    // them.
    const float band =
        std::max(kMinEdgeBand, std::min(bounds.width, bounds.height) * kEdgeBandShare);
    if (point.x < bounds.x + band) return Edge::Left;
    if (point.x >= bounds.x + bounds.width - band) return Edge::Right;
    if (point.y < bounds.y + band) return Edge::Top;
    if (point.y >= bounds.y + bounds.height - band) return Edge::Bottom;
    for (const auto& [pane, rectangle] : pane_rectangles(bounds, spacing, min_size)) {
        if (rectangle.contains(point)) return PaneTarget{pane, region_within(rectangle, point)};
    }
    return std::nullopt;
}

std::optional<Layout::PaneHit> Layout::nearest_pane_at(Point point, Rectangle bounds, float spacing,
                                                       float min_size) const {
    const auto rectangles = pane_rectangles(bounds, spacing, min_size);
    const std::pair<PaneId, Rectangle>* best = nullptr;
    float best_distance = 0;
    for (const auto& entry : rectangles) {
        const Rectangle& rectangle = entry.second;
        if (rectangle.contains(point)) {
            best = &entry;
            break;
        }
        const float dx = rectangle.x + rectangle.width / 2 - point.x;
        const float dy = rectangle.y + rectangle.height / 2 - point.y;
        // Squared distances order the panes just as true ones would, so no root is taken.
        const float distance = dx * dx + dy * dy;
        if (!best || distance < best_distance) {
            best = &entry;
            best_distance = distance;
        }
    }
    if (!best) return std::nullopt;
    return PaneHit{PaneTarget{best->first, region_within(best->second, point)}, best->second};
}

} // namespace tarvex_toolkit::pane_grid
