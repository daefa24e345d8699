#include "pane_layout/pane_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tarvex_ui::pane_layout {
namespace {

namespace pane_grid = tarvex_toolkit::pane_grid;

SessionPaneId pane(SessionId session, std::int32_t id = 0) {
    return {.session = session, .pane = id};
}

PaneNode side_by_side(PaneNode first, PaneNode second, SplitSize size = {}) {
    return PaneNode(SplitAxis::Vertical, size, std::move(first), std::move(second));
}
PaneNode stacked(PaneNode first, PaneNode second, SplitSize size = {}) {
    return PaneNode(SplitAxis::Horizontal, size, std::move(first), std::move(second));
}
SplitSize ratio(float value) { return {SplitSize::Ratio{value}}; }

PaneLayout layout_of(std::vector<PaneColumn> columns, float width = 1000, float height = 600) {
    PaneLayout layout{.columns = std::move(columns), .grid_width = width, .grid_height = height};
    rebuild_pane_grid(layout);
    return layout;
}

const pane_grid::Layout::Split& grid_split(const pane_grid::Layout::Node& node) {
    return *std::get<std::unique_ptr<pane_grid::Layout::Split>>(node.content);
}
const pane_grid::Layout::Split& root_split(const PaneLayout& layout) {
    return grid_split(layout.grid->layout().root());
}

std::vector<SessionPaneId> grid_leaves(const PaneLayout& layout) {
    std::vector<SessionPaneId> leaves;
    for (const auto& [id, value] : layout.grid->panes()) {
        leaves.push_back(*value);
    }
    return leaves;
}

pane_grid::PaneId grid_pane_of(const PaneLayout& layout, SessionPaneId id) {
    for (const auto& [grid_id, value] : layout.grid->panes()) {
        if (*value == id) return grid_id;
    }
    ADD_FAILURE() << "pane not in grid";
    return {};
}

TEST(PaneLayoutRebuild, FixedSplitShareFollowsTheGridLength) {
    struct Case {
        std::string name;
        bool first_side;
        float pixels;
        float width;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"first side", true, 100, 1000, 0.102f},
        {"second side", false, 100, 1000, 0.898f},
        {"300 px second side", false, 300, 1000, 1 - 302.0f / 1000},
        {"length of 100", true, 30, 100, 0.5f},
        {"before the first view", true, 100, 0, 0.5f},
        {"length not a number", true, 100, nan, 0.5f},
        {"larger than the length, first", true, 5000, 1000, 1 - 50.0f / 1000},
        {"larger than the length, second", false, 5000, 1000, 50.0f / 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SplitSize size{SplitSize::Fixed{.first_side = c.first_side, .pixels = c.pixels}};
        PaneLayout layout =
            layout_of({{.root = side_by_side(pane(1), pane(2), size), .weight = 1}}, c.width);
        EXPECT_NEAR(root_split(layout).ratio, c.expected, 1e-5);
    }
}

TEST(PaneLayoutRebuild, FixedSplitInsideAColumnUsesTheColumnsShareOfTheWidth) {
    // Two equal columns in 1000 px: each gets 498 px, so 100 px is (100 + 2) / 498.
    const SplitSize fixed{SplitSize::Fixed{.first_side = true, .pixels = 100}};
    PaneLayout layout = layout_of({{.root = pane(1), .weight = 1},
                                   {.root = side_by_side(pane(2), pane(3), fixed), .weight = 1}});
    const auto& column_split = root_split(layout);
    EXPECT_NEAR(grid_split(column_split.second).ratio, 102.0f / 498, 1e-5);
}

TEST(PaneLayoutRebuild, RatioSplitsPassUnclamped) {
    for (float value : {0.0f, 1.0f, 0.3f}) {
        SCOPED_TRACE(value);
        PaneLayout layout = layout_of({{.root = stacked(pane(1), pane(2), ratio(value))}});
        EXPECT_EQ(root_split(layout).ratio, value);
        EXPECT_EQ(root_split(layout).axis, SplitAxis::Horizontal);
    }
}

TEST(PaneLayoutRebuild, ColumnWeightsBecomeClampedRatiosWithColumnTargets) {
    struct Case {
        std::string name;
        std::vector<float> weights;
        std::vector<float> ratios;
    };
    const Case cases[] = {
        {"1, 1, 2", {1, 1, 2}, {0.25f, 1.0f / 3}},
        {"1, 100", {1, 100}, {0.05f}},
        {"100, 1", {100, 1}, {0.95f}},
        {"all zero", {0, 0, 0}, {0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PaneColumn> columns;
        for (std::size_t index = 0; index < c.weights.size(); ++index) {
            columns.push_back(
                {.root = pane(static_cast<SessionId>(index + 1)), .weight = c.weights[index]});
        }
        PaneLayout layout = layout_of(std::move(columns));
        const pane_grid::Layout::Node* node = &layout.grid->layout().root();
        for (std::size_t index = 0; index < c.ratios.size(); ++index) {
            const auto& split = grid_split(*node);
            EXPECT_NEAR(split.ratio, c.ratios[index], 1e-6);
            EXPECT_EQ(split.axis, SplitAxis::Vertical);
            EXPECT_EQ(layout.split_targets.at(split.id), SplitTarget{SplitTarget::Column{index}});
            node = &split.second;
        }
    }
}

TEST(PaneLayoutRebuild, SplitTargetsLeadBackToTheLayoutNodes) {
    // Column 1 holds stacked(2, side_by_side(3, 4)).
    PaneLayout layout =
        layout_of({{.root = pane(1)}, {.root = stacked(pane(2), side_by_side(pane(3), pane(4)))}});
    const std::vector<SplitTarget> expected = {
        {SplitTarget::Column{0}},
        {SplitTarget::Node{.path = {}, .column = 1}},
        {SplitTarget::Node{.path = {1}, .column = 1}},
    };
    const std::vector<SplitId> splits = layout.grid->layout().splits();
    ASSERT_EQ(splits.size(), expected.size());
    for (std::size_t index = 0; index < splits.size(); ++index) {
        EXPECT_EQ(layout.split_targets.at(splits[index]), expected[index]) << index;
    }
    EXPECT_EQ(grid_leaves(layout), (std::vector{pane(1), pane(2), pane(3), pane(4)}));
}

TEST(PaneLayoutRebuild, HiddenPanesLeaveTheGridUnlessEveryPaneIsHidden) {
    std::vector<PaneColumn> columns = {{.root = side_by_side(pane(1), pane(2))},
                                       {.root = stacked(pane(3), pane(4))}};
    struct Case {
        std::string name;
        std::set<SessionPaneId> hidden;
        bool show_hidden;
        std::vector<SessionPaneId> shown;
    };
    const Case cases[] = {
        {"none hidden", {}, false, {pane(1), pane(2), pane(3), pane(4)}},
        {"all hidden shows all",
         {pane(1), pane(2), pane(3), pane(4)},
         false,
         {pane(1), pane(2), pane(3), pane(4)}},
        {"all but one hidden", {pane(1), pane(2), pane(4)}, false, {pane(3)}},
        {"a whole column hidden", {pane(1), pane(2)}, false, {pane(3), pane(4)}},
        {"show hidden", {pane(2), pane(3)}, true, {pane(1), pane(2), pane(3), pane(4)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaneLayout layout{.columns = columns,
                          .hidden_panes = c.hidden,
                          .grid_width = 800,
                          .grid_height = 600,
                          .show_hidden = c.show_hidden};
        rebuild_pane_grid(layout);
        ASSERT_TRUE(layout.grid);
        EXPECT_EQ(grid_leaves(layout), c.shown);
        EXPECT_EQ(layout.split_targets.size(), c.shown.size() - 1);
    }
}

TEST(PaneLayoutRebuild, SplitLeftOutByHidingKeepsItsChildsPath) {
    PaneLayout layout{.columns = {{.root = stacked(pane(1), side_by_side(pane(2), pane(3)))}},
                      .hidden_panes = {pane(1)},
                      .grid_width = 800,
                      .grid_height = 600};
    rebuild_pane_grid(layout);
    ASSERT_EQ(layout.split_targets.size(), 1u);
    EXPECT_EQ(layout.split_targets.begin()->second,
              (SplitTarget{SplitTarget::Node{.path = {1}, .column = 0}}));
}

TEST(PaneLayoutRemove, RemovesLeavesAndReportsAnEmptyWindow) {
    PaneLayout only = layout_of({{.root = pane(1)}});
    EXPECT_TRUE(remove_pane_from_layout(only, pane(1)));
    EXPECT_TRUE(only.columns.empty());
    EXPECT_FALSE(only.grid);
    EXPECT_TRUE(only.split_targets.empty());

    PaneLayout two = layout_of({{.root = pane(1)}, {.root = pane(2)}});
    two.hidden_panes = {pane(7), pane(1)};
    EXPECT_FALSE(remove_pane_from_layout(two, pane(7)));
    EXPECT_TRUE(two.hidden_panes.contains(pane(7)));
    EXPECT_FALSE(remove_pane_from_layout(two, pane(1)));
    EXPECT_FALSE(two.hidden_panes.contains(pane(1)));
    ASSERT_EQ(two.columns.size(), 1u);
    EXPECT_EQ(grid_leaves(two), std::vector{pane(2)});
}

TEST(PaneLayoutRemove, SiblingSubtreeMovesUpWithItsSplits) {
    const PaneNode subtree = side_by_side(pane(2), stacked(pane(3), pane(4), ratio(0.3f)),
                                          SplitSize{SplitSize::Fixed{false, 120}});
    PaneNode root = stacked(pane(1), subtree, ratio(0.7f));
    EXPECT_EQ(root.remove_leaf(pane(1)), LeafRemoval::RemovedBelow);
    EXPECT_EQ(root, subtree);
    EXPECT_EQ(root.remove_leaf(pane(9)), LeafRemoval::NotFound);
    PaneNode leaf(pane(5));
    EXPECT_EQ(leaf.remove_leaf(pane(5)), LeafRemoval::IsThisLeaf);
}

TEST(PaneNodeSplit, PlacesTheNewPaneBeforeOrAfterTheTarget) {
    PaneNode root = side_by_side(pane(1), pane(2));
    EXPECT_FALSE(pane_node_split(root, pane(9), SplitAxis::Horizontal, SplitOrder::Before,
                                 ratio(0.5f), pane(3)));
    EXPECT_TRUE(pane_node_split(root, pane(2), SplitAxis::Horizontal, SplitOrder::Before,
                                ratio(0.4f), pane(3)));
    EXPECT_EQ(root, side_by_side(pane(1), stacked(pane(3), pane(2), ratio(0.4f))));
    EXPECT_TRUE(pane_node_split(root, pane(1), SplitAxis::Vertical, SplitOrder::After, ratio(0.5f),
                                pane(4)));
    EXPECT_EQ(root,
              side_by_side(side_by_side(pane(1), pane(4)), stacked(pane(3), pane(2), ratio(0.4f))));
}

TEST(PaneLayoutDrop, DropOnItselfChangesNothingAndCentreSwaps) {
    const std::vector<PaneColumn> columns = {
        {.root = stacked(pane(1), pane(2), ratio(0.3f)), .weight = 2},
        {.root = pane(3), .weight = 1}};
    for (pane_grid::Region region :
         {pane_grid::Region::Center, pane_grid::Region::Left, pane_grid::Region::Bottom}) {
        PaneLayout layout = layout_of(columns);
        const pane_grid::PaneId own = grid_pane_of(layout, pane(2));
        apply_pane_drop(layout, own, pane_grid::PaneTarget{own, region});
        EXPECT_EQ(layout.columns, columns);
    }
    PaneLayout layout = layout_of(columns);
    apply_pane_drop(
        layout, grid_pane_of(layout, pane(1)),
        pane_grid::PaneTarget{grid_pane_of(layout, pane(3)), pane_grid::Region::Center});
    EXPECT_EQ(layout.columns, (std::vector<PaneColumn>{
                                  {.root = stacked(pane(3), pane(2), ratio(0.3f)), .weight = 2},
                                  {.root = pane(1), .weight = 1}}));
    EXPECT_EQ(grid_leaves(layout), (std::vector{pane(3), pane(2), pane(1)}));
}

TEST(PaneLayoutDrop, EdgeRegionsSplitTheTargetPane) {
    struct Case {
        pane_grid::Region region;
        PaneNode expected;
    };
    const Case cases[] = {
        {pane_grid::Region::Top, stacked(pane(1), pane(3))},
        {pane_grid::Region::Bottom, stacked(pane(3), pane(1))},
        {pane_grid::Region::Left, side_by_side(pane(1), pane(3))},
        {pane_grid::Region::Right, side_by_side(pane(3), pane(1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.region));
        PaneLayout layout = layout_of({{.root = stacked(pane(1), pane(2))}, {.root = pane(3)}});
        apply_pane_drop(layout, grid_pane_of(layout, pane(1)),
                        pane_grid::PaneTarget{grid_pane_of(layout, pane(3)), c.region});
        EXPECT_EQ(layout.columns,
                  (std::vector<PaneColumn>{{.root = pane(2)}, {.root = c.expected}}));
        EXPECT_EQ(grid_leaves(layout).size(), 3u);
    }
}

TEST(PaneLayoutDrop, OuterEdgesAddColumnsOrWrapTheLayout) {
    // Once pane 1 leaves, the columns weigh 1 and 3 (mean 2).
    const std::vector<PaneColumn> columns = {{.root = pane(1), .weight = 5},
                                             {.root = pane(2), .weight = 1},
                                             {.root = pane(3), .weight = 3}};
    struct Case {
        pane_grid::Edge edge;
        std::vector<PaneColumn> expected;
    };
    const Case cases[] = {
        {pane_grid::Edge::Left,
         {{.root = pane(1), .weight = 2},
          {.root = pane(2), .weight = 1},
          {.root = pane(3), .weight = 3}}},
        {pane_grid::Edge::Right,
         {{.root = pane(2), .weight = 1},
          {.root = pane(3), .weight = 3},
          {.root = pane(1), .weight = 2}}},
        {pane_grid::Edge::Top,
         {{.root = stacked(pane(1), side_by_side(pane(2), pane(3), ratio(0.25f))), .weight = 1}}},
        {pane_grid::Edge::Bottom,
         {{.root = stacked(side_by_side(pane(2), pane(3), ratio(0.25f)), pane(1)), .weight = 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.edge));
        PaneLayout layout = layout_of(columns);
        apply_pane_drop(layout, grid_pane_of(layout, pane(1)), c.edge);
        EXPECT_EQ(layout.columns, c.expected);
        EXPECT_EQ(grid_leaves(layout).size(), 3u);
    }
}

TEST(PaneLayoutDrop, UnknownGridPanesChangeNothing) {
    PaneLayout layout = layout_of({{.root = pane(1)}, {.root = pane(2)}});
    const std::vector<PaneColumn> before = layout.columns;
    const pane_grid::PaneId stale{999999};
    apply_pane_drop(layout, stale, pane_grid::Edge::Top);
    apply_pane_drop(layout, grid_pane_of(layout, pane(1)),
                    pane_grid::PaneTarget{stale, pane_grid::Region::Left});
    EXPECT_EQ(layout.columns, before);
}

TEST(PaneLayoutActiveSession, FallsBackToThePreviousThenTheLowestShownSession) {
    const InputIdOf input_ids = [](SessionId session) -> std::optional<std::string> {
        if (session == 9) return std::nullopt;
        return "input-" + std::to_string(session);
    };
    struct Case {
        std::string name;
        std::vector<PaneColumn> columns;
        std::optional<SessionId> active;
        std::optional<SessionId> previous;
        std::optional<SessionId> expected_active;
        std::optional<SessionId> expected_previous;
        std::string task;
    };
    const Case cases[] = {
        {"active still shown", {{.root = pane(4)}}, 4, 2, 4, 2, "none"},
        {"previous takes over", {{.root = side_by_side(pane(3), pane(2))}}, 4, 2, 2, {}, "focus"},
        {"lowest shown session", {{.root = pane(5)}, {.root = pane(3)}}, 4, 2, 3, {}, "focus"},
        {"no main pane, no focus", {{.root = pane(3, 2)}}, 4, {}, 3, {}, "none"},
        {"no record, no focus", {{.root = pane(9)}}, {}, {}, 9, {}, "none"},
        {"empty layout", {}, 4, 2, {}, 2, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaneLayout layout = layout_of(c.columns);
        layout.active_session = c.active;
        layout.previous_session = c.previous;
        const auto task = refresh_active_session(layout, input_ids);
        EXPECT_EQ(layout.active_session, c.expected_active);
        EXPECT_EQ(layout.previous_session, c.expected_previous);
        EXPECT_EQ(task.name(), c.task);
        if (c.task == "focus") {
            const auto& focus =
                std::get<tarvex_toolkit::task::Focus>(task.actions().front().operation);
            EXPECT_EQ(focus.id, "input-" + std::to_string(*c.expected_active));
        }
    }
}

} // namespace
} // namespace tarvex_ui::pane_layout
