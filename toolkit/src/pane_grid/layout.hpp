#pragma once

#include "element/geometry.hpp"

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tarvex_toolkit::pane_grid {

struct PaneId {
    std::uint64_t value = 0;
    auto operator<=>(const PaneId&) const = default;
};

struct SplitId {
    std::uint64_t value = 0;
    auto operator<=>(const SplitId&) const = default;
};

/// The direction of the dividing line: a horizontal split stacks its two sides top and
/// bottom, a vertical one puts them left and right.
enum class SplitAxis { Horizontal, Vertical };

/// Where in a pane a dragged pane would land: swapped with it (centre) or beside it.
enum class Region { Center, Top, Bottom, Left, Right };
/// An outer edge of the whole grid.
enum class Edge { Top, Bottom, Left, Right };

struct PaneTarget {
    PaneId pane;
    Region region = Region::Center;
    bool operator==(const PaneTarget&) const = default;
};
using Target = std::variant<PaneTarget, Edge>;

/// How panes are arranged: a binary tree of splits with ratios, leaves are panes.
///
/// Pure data with no widget: the view hands it to the pane grid element, and geometry
/// queries (pane rectangles, the split under the pointer, the drop target) are answered here
/// so they can be tested without a display. Ids come from a process-wide counter, so ids of
/// a rebuilt layout never collide with stale ones from an older one.
class Layout {
public:
    struct Split;
    struct Node {
        std::variant<PaneId, std::unique_ptr<Split>> content;
    };
    struct Split {
        SplitId id;
        SplitAxis axis = SplitAxis::Vertical;
        float ratio = 0.5f;
        Node first;
        Node second;
    };

    /// A layout of one pane.
    explicit Layout(PaneId only);
    /// A layout of an existing tree (see `State`, which builds one from a configuration).
    explicit Layout(Node root);
    Layout(const Layout& other);
    Layout& operator=(const Layout& other);
    Layout(Layout&&) noexcept = default;
    Layout& operator=(Layout&&) noexcept = default;

    static PaneId fresh_pane();
    static SplitId fresh_split();

    const Node& root() const { return root_; }
    /// Panes in tree order (first sides before second sides).
    std::vector<PaneId> panes() const;
    /// Splits in pre-order, so dividers can be matched back to an application's own tree.
    std::vector<SplitId> splits() const;
    bool contains(PaneId pane) const;

    /// Splits `pane` along `axis`; the new pane goes second (right or below) at ratio 0.5.
    /// Nothing when `pane` is not in the layout.
    std::optional<std::pair<PaneId, SplitId>> split(SplitAxis axis, PaneId pane);
    /// Splits `pane` with an existing pane `added`, placed first when `added_first`.
    std::optional<SplitId> split_with(SplitAxis axis, PaneId pane, PaneId added, bool added_first);
    /// Removes `pane`; its sibling takes the split's place. The last pane cannot go.
    bool close(PaneId pane);
    bool swap(PaneId a, PaneId b);
    /// Sets a split's ratio, clamped to 0..1 (non-finite values ignored).
    bool resize(SplitId split, double ratio);
    /// Moves `pane` to `target`; false, changing nothing, when it cannot (unknown panes, a
    /// pane dropped on itself).
    bool drop(PaneId pane, const Target& target);

    std::optional<PaneId> maximized() const { return maximized_; }
    void maximize(PaneId pane);
    void restore() { maximized_.reset(); }

    /// The rectangle of every shown pane within `bounds`, `spacing` apart; a split's sides
    /// keep at least `min_size` where the room allows. Only the maximized pane when there
    /// is one.
    std::vector<std::pair<PaneId, element::Rectangle>>
    pane_rectangles(element::Rectangle bounds, float spacing, float min_size) const;

    struct Divider {
        SplitId split;
        SplitAxis axis;
        /// The whole area the split divides, for turning a pointer position into a ratio.
        element::Rectangle region;
        /// The gap between the two sides.
        element::Rectangle line;
    };
    std::vector<Divider> dividers(element::Rectangle bounds, float spacing, float min_size) const;
    /// The divider within `leeway` of `point`, if any; none while a pane is maximized.
    std::optional<Divider> divider_at(element::Point point, element::Rectangle bounds,
                                      float spacing, float min_size, float leeway) const;
    /// The ratio that puts `split`'s divider under `point`, kept inside `region` so both sides
    /// keep `min_size` where possible.
    static float ratio_at(const Divider& divider, element::Point point, float spacing,
                          float min_size);
    /// Where a pane dropped at `point` would go: an outer edge band first, then the region
    /// of the pane under the point. Nothing outside the grid.
    std::optional<Target> target_at(element::Point point, element::Rectangle bounds, float spacing,
                                    float min_size) const;
    /// Where a pane from another grid dropped at `point` would go: the region of the first
    /// pane whose rectangle holds the point, else of the pane whose centre is nearest (the
    /// earlier one on a tie), with `rectangle` that pane's. Nothing when no pane is shown.
    struct PaneHit {
        PaneTarget target;
        element::Rectangle rectangle;
    };
    std::optional<PaneHit> nearest_pane_at(element::Point point, element::Rectangle bounds,
                                           float spacing, float min_size) const;

private:
    Node root_;
    std::optional<PaneId> maximized_;
};

} // namespace tarvex_toolkit::pane_grid
