/*
 * Checks the geometry and the tree edits of a pane grid without any widgets. Most tests start from
 * the same three-pane State, ask its layout for rectangles, dividers or drop targets within given
 * bounds, and compare them with numbers worked out by hand. Edits go through the State with
 * resize, drop, close and maximize, and the effect is read back from the layout or from the order
 * of the pane names. The literal 4 and 50 passed along are the spacing and the minimum pane size.
 */
#include "pane_grid/layout.hpp"

#include "pane_grid/state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tarvex_toolkit::pane_grid {
namespace {

using element::Point;
using element::Rectangle;

// left | (top / bottom), the right side split 30:70.
State<std::string> three_panes() {
    using C = Configuration<std::string>;
    return State<std::string>(
        C::split(SplitAxis::Vertical, 0.5f, C::leaf("left"),
                 C::split(SplitAxis::Horizontal, 0.3f, C::leaf("top"), C::leaf("bottom"))));
}

// Gives a default PaneId when no pane has the name, so a misspelt name shows up only as a failed
// comparison later.
PaneId layout_pane_named(const State<std::string>& state, const std::string& name) {
    for (const auto& [id, data] : state.panes()) {
        if (*data == name) return id;
    }
    return {};
}

// The names come in layout order, first side of a split before the second, so the order alone
// tells how the tree was rearranged.
std::vector<std::string> names(const State<std::string>& state) {
    std::vector<std::string> out;
    for (const auto& [id, data] : state.panes()) {
        out.push_back(*data);
    }
    return out;
}

TEST(PaneGridLayout, RectanglesShareTheRoomByRatioWithSpacing) {
    const auto state = three_panes();
    // Spacing is taken off before the ratio applies: (1004 - 4) * 0.5 = 500 wide, and on the right
    // (404 - 4) * 0.3 = 120 high. The bottom pane then starts at 120 + 4 = 124.
    const auto rectangles = state.layout().pane_rectangles(Rectangle{0, 0, 1004, 404}, 4, 50);
    ASSERT_EQ(rectangles.size(), 3u);
    EXPECT_EQ(rectangles[0].second, (Rectangle{0, 0, 500, 404}));
    EXPECT_EQ(rectangles[1].second, (Rectangle{504, 0, 500, 120}));
    EXPECT_EQ(rectangles[2].second, (Rectangle{504, 124, 500, 280}));
    EXPECT_EQ(state.layout().splits().size(), 2u);
}

TEST(PaneGridLayout, MinimumSizeHoldsWhereTheRoomAllows) {
    auto state = three_panes();
    // The outer split comes first in splits(), ahead of the one nested in its right side.
    const SplitId outer = state.layout().splits().front();
    ASSERT_TRUE(state.resize(outer, 0.01));
    auto rectangles = state.layout().pane_rectangles(Rectangle{0, 0, 1004, 404}, 4, 50);
    // The ratio alone would give 0.01 * 1000 = 10, so the minimum of 50 takes over.
    EXPECT_EQ(rectangles[0].second.width, 50);
    // Too narrow for two panes of 50: the ratio decides alone.
    rectangles = state.layout().pane_rectangles(Rectangle{0, 0, 84, 404}, 4, 50);
    // 84 - 4 leaves 80, less than 2 * 50, so the minimum is dropped: 0.01 * 80 = 0.8, which
    // becomes 1.
    EXPECT_EQ(rectangles[0].second.width, 1);
    EXPECT_FALSE(state.resize(outer, std::nan("")));
    // A ratio far above 1 is accepted, unlike NaN, and the other pane still keeps its 50: 1000 -
    // 50 = 950.
    EXPECT_TRUE(state.resize(outer, 7));
    rectangles = state.layout().pane_rectangles(Rectangle{0, 0, 1004, 404}, 4, 50);
    EXPECT_EQ(rectangles[0].second.width, 950);
}

TEST(PaneGridLayout, DividersAreFoundWithinTheLeewayAndGiveRatios) {
    const auto state = three_panes();
    const Rectangle bounds{0, 0, 1004, 404};
    struct Case {
        Point point;
        std::optional<SplitAxis> axis;
    };
    // The vertical gap runs from 500 to 504 and the leeway of 8 counts from its edges: 492 still
    // hits, 489 is 11 away and misses. The horizontal gap runs from 120 to 124, so 131 hits. It
    // divides the right side only, hence no hit at x = 300.
    const Case cases[] = {
        {{502, 200}, SplitAxis::Vertical},   {{492, 200}, SplitAxis::Vertical},
        {{489, 200}, std::nullopt},          {{700, 122}, SplitAxis::Horizontal},
        {{700, 131}, SplitAxis::Horizontal}, {{300, 122}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y));
        const auto divider = state.layout().divider_at(c.point, bounds, 4, 50, 8);
        ASSERT_EQ(divider.has_value(), c.axis.has_value());
        if (divider) {
            EXPECT_EQ(divider->axis, *c.axis);
        }
    }
    const auto divider = *state.layout().divider_at({502, 10}, bounds, 4, 50, 8);
    // The point stands for the middle of the gap, so half the spacing comes off first: (252 - 2) /
    // 1000 = 0.25. At x = 2 that gives 0, which the minimum raises to 50 / 1000 = 0.05.
    EXPECT_FLOAT_EQ(Layout::ratio_at(divider, {252, 10}, 4, 50), 0.25f);
    EXPECT_FLOAT_EQ(Layout::ratio_at(divider, {2, 10}, 4, 50), 0.05f);
}

TEST(PaneGridLayout, DropsSwapMoveBesideOrToAnEdge) {
    auto state = three_panes();
    const PaneId left = layout_pane_named(state, "left");
    const PaneId top = layout_pane_named(state, "top");
    const PaneId bottom = layout_pane_named(state, "bottom");

    // Dropping on the centre swaps the two panes and leaves the splits alone: bottom | (top /
    // left).
    ASSERT_TRUE(state.drop(left, PaneTarget{bottom, Region::Center}));
    EXPECT_EQ(names(state), (std::vector<std::string>{"bottom", "top", "left"}));

    // Here the pane leaves its old place first, so its sibling takes the whole grid; then top is
    // split in two, giving (top | bottom) / left.
    ASSERT_TRUE(state.drop(bottom, PaneTarget{top, Region::Right}));
    EXPECT_EQ(names(state), (std::vector<std::string>{"top", "bottom", "left"}));
    const auto rectangles = state.layout().pane_rectangles(Rectangle{0, 0, 404, 404}, 4, 10);
    EXPECT_EQ(rectangles[0].second.y, rectangles[1].second.y); // side by side

    // An edge drop wraps the whole remaining tree in a new split, with the dropped pane on that
    // edge.
    ASSERT_TRUE(state.drop(left, Edge::Left));
    EXPECT_EQ(names(state), (std::vector<std::string>{"left", "top", "bottom"}));
    EXPECT_FALSE(state.drop(left, PaneTarget{left, Region::Top}));
    EXPECT_EQ(names(state), (std::vector<std::string>{"left", "top", "bottom"}));
}

TEST(PaneGridLayout, TargetsAreEdgeBandsThenPaneRegions) {
    const auto state = three_panes();
    const Rectangle bounds{0, 0, 1004, 404};
    const PaneId left = layout_pane_named(state, "left");
    const PaneId bottom = layout_pane_named(state, "bottom");
    // Near the outer edge the grid itself is the target, even though the point also lies inside a
    // pane.
    EXPECT_EQ(state.layout().target_at({3, 200}, bounds, 4, 50), Target(Edge::Left));
    EXPECT_EQ(state.layout().target_at({500, 400}, bounds, 4, 50), Target(Edge::Bottom));
    EXPECT_EQ(state.layout().target_at({250, 200}, bounds, 4, 50),
              Target(PaneTarget{left, Region::Center}));
    // x = 100 is a fifth of the way into the 500 wide pane: past the grid's edge band, but still
    // in the pane's left region.
    EXPECT_EQ(state.layout().target_at({100, 200}, bounds, 4, 50),
              Target(PaneTarget{left, Region::Left}));
    EXPECT_EQ(state.layout().target_at({750, 370}, bounds, 4, 50),
              Target(PaneTarget{bottom, Region::Bottom}));
    EXPECT_FALSE(state.layout().target_at({502, 200}, bounds, 4, 50)); // in the gap
    EXPECT_FALSE(state.layout().target_at({1200, 200}, bounds, 4, 50));
}

TEST(PaneGridLayout, PanesFromElsewhereLandOnThePaneUnderThePointOrTheNearestOne) {
    const auto state = three_panes();
    const Rectangle bounds{0, 0, 1004, 404};
    const PaneId left = layout_pane_named(state, "left");
    const PaneId top = layout_pane_named(state, "top");
    const PaneId bottom = layout_pane_named(state, "bottom");
    // In the gap the distance to the pane centres decides. At (502, 233) the centres (250, 202)
    // and (754, 264) are both 252 across and 31 down or up, an exact tie, so layout order settles
    // it.
    const struct {
        Point point;
        PaneTarget expected;
    } cases[] = {
        {{3, 200}, {left, Region::Left}},       // no edge bands
        {{502, 60}, {top, Region::Left}},       // in the gap: nearest centre
        {{502, 233}, {left, Region::Right}},    // as near left as bottom: the earlier pane
        {{1200, 200}, {bottom, Region::Right}}, // outside the grid
    };
    for (const auto& c : cases) {
        const auto hit = state.layout().nearest_pane_at(c.point, bounds, 4, 50);
        ASSERT_TRUE(hit) << c.point.x << "," << c.point.y;
        EXPECT_EQ(hit->target, c.expected) << c.point.x << "," << c.point.y;
    }
    // The rectangle handed back is that of the whole pane, not of the region that was hit.
    EXPECT_EQ(state.layout().nearest_pane_at({3, 200}, bounds, 4, 50)->rectangle,
              (Rectangle{0, 0, 500, 404}));
}

TEST(PaneGridLayout, ClosingGivesTheRoomToTheSiblingAndMaximizeShowsOnePane) {
    auto state = three_panes();
    const PaneId top = layout_pane_named(state, "top");
    EXPECT_EQ(state.close(top), "top");
    EXPECT_EQ(names(state), (std::vector<std::string>{"left", "bottom"}));
    EXPECT_EQ(state.layout().splits().size(), 1u);

    const PaneId bottom = layout_pane_named(state, "bottom");
    // While a pane is maximized the layout reports it alone over the full bounds, and no divider
    // can be hit, although (150, 100) lies in the middle of the hidden gap.
    state.maximize(bottom);
    const Rectangle bounds{0, 0, 300, 200};
    const auto shown = state.layout().pane_rectangles(bounds, 4, 50);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, bottom);
    EXPECT_EQ(shown[0].second, bounds);
    EXPECT_FALSE(state.layout().divider_at({150, 100}, bounds, 4, 50, 8));
    // Closing the maximized pane also ends the maximized state, so the pane that is left can be
    // seen.
    EXPECT_EQ(state.close(bottom), "bottom");
    EXPECT_FALSE(state.maximized());
    EXPECT_FALSE(state.close(layout_pane_named(state, "left"))); // the last pane stays
}

// Ids must differ between two states built from the same configuration, for panes as well as
// splits, so that an id from one grid cannot match a pane of another.
TEST(PaneGridLayout, RebuildingGivesFreshIds) {
    const auto first = three_panes();
    const auto second = three_panes();
    for (const auto& [id, data] : first.panes()) {
        EXPECT_NE(layout_pane_named(second, *data), id);
    }
    EXPECT_NE(first.layout().splits(), second.layout().splits());
}

} // namespace
} // namespace tarvex_toolkit::pane_grid
