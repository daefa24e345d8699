#include "app/pane_sync.hpp"

#include "support/app_fixture.hpp"
#include "support/log_lines.hpp"
#include "windows/main_window/message.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_ui::app {
namespace {

using pane_layout::PaneColumn;
using pane_layout::PaneLayout;
using pane_layout::PaneNode;
using pane_layout::SplitAxis;
using pane_layout::SplitSize;
using testing::add_main_window;
using testing::app_state;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::leaves;
using testing::window_id;
namespace task = tarvex_toolkit::task;
namespace main_window = windows::main_window;

SessionPaneId leaf(SessionId session, PaneId pane = 0) { return {session, pane}; }

// A session record whose input line is "input-<id>".
void add_session(AppState& state, SessionId id) {
    testing::add_session(state, id, "server");
    state.sessions.at(id).data.input.input_id = "input-" + std::to_string(id);
}

PaneLayout& layout_of(AppState& state, std::uint64_t id) {
    return testing::window_at<main_window::State>(state, window_id(id)).layout;
}

std::vector<std::uint64_t> closed_windows(const AppTask& task) {
    std::vector<std::uint64_t> closed;
    for (const auto& action : task.actions()) {
        if (const auto* close = std::get_if<task::CloseWindow>(&action.operation)) {
            closed.push_back(close->id.value);
        }
    }
    return closed;
}

// Each focus move as "<window>:<widget>".
std::vector<std::string> focus_moves(const AppTask& task) {
    std::vector<std::string> moves;
    for (const auto& action : task.actions()) {
        if (const auto* focus = std::get_if<task::Focus>(&action.operation)) {
            moves.push_back(std::to_string(action.window ? action.window->value : 0) + ":" +
                            focus->id);
        }
    }
    return moves;
}

// Each FocusSession message as "<window>:<session>".
std::vector<std::string> focused_sessions(const AppTask& task) {
    std::vector<std::string> focused;
    for (const AppMessage& sent : task.ready_messages()) {
        const auto* routed = std::get_if<message::Window>(&sent);
        if (!routed) continue;
        if (const auto* focus =
                testing::window_message_of<main_window::Envelope, main_window::FocusSession>(
                    sent)) {
            focused.push_back(std::to_string(routed->id.value) + ":" +
                              std::to_string(focus->session));
        }
    }
    return focused;
}

const PaneNode::Split& split_of(AppState& state, std::uint64_t window, std::size_t column = 0) {
    return *layout_of(state, window).columns.at(column).root.split();
}

TEST(PaneSync, APaneSplitOffIsPlacedBesideItsReferenceWithItsFixedLength) {
    AppState state = app_state();
    add_main_window(state, 1, {leaf(7, 3)});
    PaneLayout& layout = layout_of(state, 1);
    layout.grid_width = 1000;
    layout.grid_height = 500;

    show_session_pane(state, 7, 9, 3, SplitDirection::Right, 300.0f);
    const auto& right = split_of(state, 1);
    EXPECT_EQ(right.axis, SplitAxis::Vertical);
    EXPECT_EQ(*right.first.leaf(), leaf(7, 3));
    EXPECT_EQ(*right.second.leaf(), leaf(7, 9));
    EXPECT_EQ(right.size, (SplitSize{SplitSize::Fixed{.first_side = false, .pixels = 300}}));
    // 1000 wide: the new pane keeps 1000 * 0.302 - 2 = 300 pixels.
    const auto& grid_root = layout.grid->layout().root();
    const auto& grid_split = std::get<1>(grid_root.content);
    EXPECT_NEAR(grid_split->ratio, 1 - 302.0f / 1000, 1e-5);

    show_session_pane(state, 7, 10, 3, SplitDirection::Top, 120.0f);
    const auto& above = *split_of(state, 1).first.split();
    EXPECT_EQ(above.axis, SplitAxis::Horizontal);
    EXPECT_EQ(*above.first.leaf(), leaf(7, 10));
    EXPECT_EQ(above.size, (SplitSize{SplitSize::Fixed{.first_side = true, .pixels = 120}}));
}

TEST(PaneSync, APaneWhoseReferenceIsNowhereGoesBesideTheMainPaneOrIntoTheFirstWindow) {
    AppState state = app_state();
    add_main_window(state, 1, {leaf(1)});
    add_main_window(state, 2, {leaf(7)});

    show_session_pane(state, 7, 4, 3, SplitDirection::Left);
    EXPECT_EQ(split_of(state, 2).size, (SplitSize{SplitSize::Ratio{0.5f}}));
    EXPECT_THAT(leaves(state, 2), ElementsAre(leaf(7, 4), leaf(7)));

    show_session_pane(state, 8, 2, 1, SplitDirection::Bottom);
    EXPECT_THAT(leaves(state, 1), ElementsAre(leaf(1), leaf(8, 2)));
    EXPECT_EQ(layout_of(state, 1).columns.size(), 2u);

    // Shown already: nothing changes.
    const auto columns = layout_of(state, 2).columns;
    show_session_pane(state, 7, 4, 0, SplitDirection::Right);
    EXPECT_EQ(layout_of(state, 2).columns, columns);
}

TEST(PaneSync, WithoutAMainWindowANewPaneIsOnlyLogged) {
    AppState state = app_state();
    (void)testing::take_log_lines();
    show_session_pane(state, 7, 4, 0);
    EXPECT_THAT(testing::take_log_lines(),
                ElementsAre("WARN tarvex_ui::app: No window available to place 4 for session 7"));
}

TEST(PaneSync, ClosingASessionEmptiesItsWindowsAndClosesThemWhileAnotherStaysOpen) {
    AppState state = app_state();
    add_session(state, 1);
    add_main_window(state, 1, {leaf(1)});
    (void)testing::take_log_lines();

    // The only main window stays open, empty.
    const AppTask alone = close_session(state, 1);
    EXPECT_THAT(closed_windows(alone), IsEmpty());
    EXPECT_FALSE(layout_of(state, 1).grid);
    EXPECT_THAT(testing::take_log_lines(), ElementsAre("INFO tarvex_ui::app: Closed session 1"));
    EXPECT_TRUE(close_session(state, 1).is_none()); // no record any more

    add_session(state, 2);
    add_session(state, 3);
    add_main_window(state, 2, {leaf(2)});
    add_main_window(state, 3, {leaf(3)});
    const AppTask closing = close_session(state, 2);
    EXPECT_THAT(closed_windows(closing), ElementsAre(2u));
    EXPECT_TRUE(state.layout_windows.contains(window_id(2)));
    EXPECT_THAT(leaves(state, 3), ElementsAre(leaf(3)));
}

TEST(PaneSync, RemovingASessionMovesTheFocusAndForgetsItsPanesAndDrag) {
    AppState state = app_state();
    add_session(state, 4);
    add_session(state, 5);
    add_main_window(state, 1, {leaf(4), leaf(5), leaf(4, 2)});
    PaneLayout& layout = layout_of(state, 1);
    layout.active_session = 5;
    layout.previous_session = 4;
    layout.hidden_panes = {leaf(4, 2)};
    state.pane_drag = PaneDrag{.source_window = window_id(1),
                               .source_handle = 1,
                               .pane = leaf(4, 2),
                               .phase = PaneDragPhase::AwaitingCursor,
                               .cursor = {}};

    ASSERT_TRUE(remove_session_record(state.sessions, 5).has_value());
    const SessionId gone[] = {5};
    const AppTask removed = sync_pane_layouts(state, gone);
    EXPECT_THAT(leaves(state, 1), ElementsAre(leaf(4), leaf(4, 2)));
    EXPECT_EQ(layout.active_session, 4u);
    EXPECT_THAT(focus_moves(removed), ElementsAre("1:input-4"));
    EXPECT_EQ(state.pane_drag.phase, PaneDragPhase::AwaitingCursor); // another session's pane

    ASSERT_TRUE(remove_session_record(state.sessions, 4).has_value());
    const SessionId also_gone[] = {4};
    (void)sync_pane_layouts(state, also_gone);
    EXPECT_THAT(leaves(state, 1), IsEmpty());
    EXPECT_THAT(layout.hidden_panes, IsEmpty());
    EXPECT_FALSE(layout.previous_session);
    EXPECT_EQ(state.pane_drag.phase, PaneDragPhase::None);
}

TEST(PaneSync, EmptiedWindowsCloseWhileMoreThanOneMainWindowStaysOpen) {
    const struct {
        const char* name;
        std::vector<std::uint64_t> open;
        std::vector<std::uint64_t> closing_already;
        std::vector<std::uint64_t> emptied;
        std::vector<std::uint64_t> closed;
    } cases[] = {
        {"three emptied", {1, 2, 3}, {}, {1, 2, 3}, {1, 2}},
        {"two emptied", {1, 2}, {}, {2, 1}, {2}},
        {"one already closing", {1, 2, 3}, {1}, {1, 2, 3}, {2}},
    };
    for (const auto& c : cases) {
        AppState state = app_state();
        for (const std::uint64_t id : c.open) {
            add_main_window(state, id);
        }
        for (const std::uint64_t id : c.closing_already) {
            state.layout_windows.insert(window_id(id));
        }
        std::vector<WindowId> emptied;
        for (const std::uint64_t id : c.emptied) {
            emptied.push_back(window_id(id));
        }
        EXPECT_EQ(closed_windows(close_empty_windows(state, emptied)), c.closed) << c.name;
    }
}

TEST(PaneSync, AClosedPaneLeavesEveryWindowAndItsDrag) {
    AppState state = app_state();
    add_main_window(state, 1, {leaf(7, 2)});
    add_main_window(state, 2, {leaf(7), leaf(7, 2)});
    state.pane_drag = PaneDrag{.source_window = window_id(2),
                               .source_handle = 1,
                               .pane = leaf(7, 2),
                               .phase = PaneDragPhase::CursorKnown,
                               .cursor = {}};
    const AppTask removed = remove_session_pane(state, 7, 2);
    EXPECT_THAT(leaves(state, 1), IsEmpty());
    EXPECT_THAT(leaves(state, 2), ElementsAre(leaf(7)));
    EXPECT_THAT(closed_windows(removed), ElementsAre(1u));
    EXPECT_EQ(state.pane_drag.phase, PaneDragPhase::None);
}

// Two main windows side by side on a screen of scale 1: window 1 at the origin showing
// sessions 1 and 2 in two columns, window 2 at x 1000 showing session 3; both 800 by 600
// with a grid of 800 by 558 below a 42-pixel title bar.
class PaneDragTest : public ::testing::Test {
protected:
    PaneDragTest() {
        // New windows take fresh process-wide ids; keep them clear of the fixture's 1 and 2.
        while (tarvex_toolkit::window::WindowId::unique().value <= 2) {
        }
        reset();
    }
    void reset() {
        state_ = app_state();
        for (SessionId id : {1, 2, 3, 4}) {
            add_session(state_, id);
        }
        add_window(1, {0, 0}, {leaf(1), leaf(2)});
        add_window(2, {1000, 0}, {leaf(3)});
        layout_of(state_, 1).active_session = 2;
        state_.window_order = {window_id(1), window_id(2)};
    }
    void add_window(std::uint64_t id, Point position, std::vector<SessionPaneId> panes,
                    Size grid = {800, 558}) {
        add_main_window(state_, id, std::move(panes));
        PaneLayout& layout = layout_of(state_, id);
        layout.grid_width = grid.width;
        layout.grid_height = grid.height;
        pane_layout::rebuild_pane_grid(layout);
        state_.window_geometry[window_id(id)] =
            WindowGeometry{.position = position, .cursor = std::nullopt, .size = {800, 600}};
    }
    GridPaneId grid_pane(std::uint64_t window, SessionPaneId pane) {
        for (const auto& [id, shown] : layout_of(state_, window).grid->panes()) {
            if (shown && *shown == pane) return id;
        }
        return {};
    }
    // Picks up `pane` in window 1, as the toolkit reports it.
    GridPaneId pick(SessionPaneId pane = leaf(2)) {
        const GridPaneId id = grid_pane(1, pane);
        (void)pane_drag_started(state_, window_id(1), id, pane);
        return id;
    }
    // The axis of the split holding `pane` in the first column of `window` that holds it.
    std::optional<SplitAxis> axis_around(std::uint64_t window, SessionPaneId pane) {
        for (const PaneColumn& column : layout_of(state_, window).columns) {
            const auto* split = column.root.split();
            if (split && column.root.contains(pane)) return split->axis;
        }
        return std::nullopt;
    }

    AppState state_ = app_state();
};

TEST_F(PaneDragTest, ADragThatEndsNearItsStartInsideItsWindowOrForAnotherPaneChangesNothing) {
    const struct {
        const char* name;
        std::function<void(AppState&, GridPaneId&)> arrange;
        std::optional<Point> screen;
    } cases[] = {
        {"ten pixels from its start",
         [](AppState& state, GridPaneId&) {
             state.pane_drag.phase = PaneDragPhase::CursorKnown;
             state.pane_drag.cursor = {500, 300};
             state.window_geometry[window_id(1)].cursor = Point{506, 308};
         },
         std::nullopt},
        {"inside its own window", [](AppState&, GridPaneId&) {}, Point{300, 599}},
        {"no start and no screen point", [](AppState&, GridPaneId&) {}, std::nullopt},
        {"another grid pane", [](AppState&, GridPaneId& pane) { ++pane.value; }, Point{1400, 300}},
        {"its window unknown",
         [](AppState& state, GridPaneId&) { state.window_geometry.erase(window_id(1)); },
         Point{1400, 300}},
        {"its session closed",
         [](AppState& state, GridPaneId&) { (void)remove_session_record(state.sessions, 2); },
         Point{1400, 300}},
    };
    for (const auto& c : cases) {
        reset();
        GridPaneId picked = pick();
        c.arrange(state_, picked);
        EXPECT_TRUE(pane_drag_canceled(state_, window_id(1), picked, c.screen).is_none()) << c.name;
        EXPECT_EQ(state_.pane_drag.phase, PaneDragPhase::None) << c.name;
        EXPECT_THAT(leaves(state_, 1), ElementsAre(leaf(1), leaf(2))) << c.name;
        EXPECT_THAT(leaves(state_, 2), ElementsAre(leaf(3))) << c.name;
    }
}

TEST_F(PaneDragTest, LetGoOverAnotherWindowThePaneSplitsOffThePaneUnderThePoint) {
    const struct {
        const char* name;
        std::vector<SessionPaneId> target_panes;
        Size target_grid;
        Point screen;
        std::vector<SessionPaneId> expected;
        SplitAxis axis;
    } cases[] = {
        {"left third", {leaf(3)}, {800, 558}, {1100, 300}, {leaf(2), leaf(3)}, SplitAxis::Vertical},
        {"centre of a wide pane",
         {leaf(3)},
         {800, 558},
         {1400, 300},
         {leaf(3), leaf(2)},
         SplitAxis::Vertical},
        {"centre of a tall pane",
         {leaf(3)},
         {300, 558},
         {1150, 321},
         {leaf(3), leaf(2)},
         SplitAxis::Horizontal},
        {"title bar above the grid: its top row",
         {leaf(3)},
         {800, 558},
         {1400, 10},
         {leaf(2), leaf(3)},
         SplitAxis::Horizontal},
        {"gap between panes: the nearest centre",
         {leaf(3), leaf(4)},
         {800, 558},
         {1401, 321},
         {leaf(3), leaf(2), leaf(4)},
         SplitAxis::Vertical},
    };
    for (const auto& c : cases) {
        reset();
        state_.windows.erase(window_id(2));
        add_window(2, {1000, 0}, c.target_panes, c.target_grid);
        const AppTask moved = pane_drag_canceled(state_, window_id(1), pick(), c.screen);
        EXPECT_THAT(leaves(state_, 2), ::testing::ElementsAreArray(c.expected)) << c.name;
        EXPECT_EQ(axis_around(2, leaf(2)), c.axis) << c.name;
        EXPECT_THAT(leaves(state_, 1), ElementsAre(leaf(1))) << c.name;
        EXPECT_THAT(focused_sessions(moved), ElementsAre("2:2")) << c.name;
        EXPECT_THAT(focus_moves(moved), ElementsAre("1:input-1")) << c.name;
        EXPECT_THAT(closed_windows(moved), IsEmpty()) << c.name;
    }
}

TEST_F(PaneDragTest, ThePaneReceivedByAnotherWindowsGridMovesThereAndItsEmptiedWindowCloses) {
    state_.windows.erase(window_id(1));
    add_window(1, {0, 0}, {leaf(2)});
    const GridPaneId picked = pick();
    const tarvex_toolkit::pane_grid::Received received{
        .source_grid = 99, .pane = picked, .position = {700, 20}};

    EXPECT_TRUE(pane_received(state_, window_id(1), received).is_none()); // its own window
    (void)pick();
    const AppTask moved = pane_received(state_, window_id(2), received);
    EXPECT_THAT(leaves(state_, 2), ElementsAre(leaf(3), leaf(2)));
    EXPECT_EQ(split_of(state_, 2).axis, SplitAxis::Vertical);
    EXPECT_THAT(leaves(state_, 1), IsEmpty());
    EXPECT_THAT(closed_windows(moved), ElementsAre(1u));
    EXPECT_THAT(focused_sessions(moved), ElementsAre("2:2"));
    EXPECT_EQ(state_.pane_drag.phase, PaneDragPhase::None);
}

TEST_F(PaneDragTest, APaneThatCannotBePlacedGoesBackWhereItCameFrom) {
    const GridPaneId picked = pick();
    // The grid still shows pane 3, but the layout no longer holds it to split off.
    layout_of(state_, 2).columns.clear();
    (void)testing::take_log_lines();
    const AppTask moved = pane_drag_canceled(state_, window_id(1), picked, Point{1400, 300});
    EXPECT_TRUE(moved.is_none());
    EXPECT_THAT(testing::take_log_lines(),
                ElementsAre("WARN tarvex_ui::app: Failed to split a layout "
                            "leaf for transplanted pane 2 0"));
    EXPECT_THAT(leaves(state_, 1), ElementsAre(leaf(1), leaf(2)));
    EXPECT_EQ(layout_of(state_, 1).grid->layout().panes().size(), 2u);
    EXPECT_EQ(layout_of(state_, 1).active_session, 2u);
}

TEST_F(PaneDragTest, LetGoOverNoWindowThePaneOpensANewWindowSizedAfterIt) {
    const struct {
        const char* name;
        Size source_grid;
        float scale;
        Point screen; ///< logical pixels, as the toolkit reports it
        Size size;
        Point position;
    } cases[] = {
        {"small pane", {604, 200}, 1, {900, 700}, {640, 400}, {860, 688}},
        {"large pane", {1804, 700}, 1, {900, 700}, {900, 734}, {860, 688}},
        {"scaled screen", {604, 200}, 2, {950, 700}, {640, 400}, {910, 688}},
    };
    for (const auto& c : cases) {
        reset();
        state_.windows.erase(window_id(1));
        add_window(1, {0, 0}, {leaf(1), leaf(2)}, c.source_grid);
        state_.window_geometry[window_id(1)].scale_factor = c.scale;
        const GridPaneId picked = pick();
        const AppTask detached = pane_drag_canceled(state_, window_id(1), picked, c.screen);
        const auto open =
            std::ranges::find(detached.actions(), std::string("open_window"), &task::Action::name);
        ASSERT_NE(open, detached.actions().end()) << c.name;
        const auto& request = std::get<task::OpenWindow>(open->operation);
        EXPECT_EQ(request.settings.size, c.size) << c.name;
        EXPECT_EQ(request.settings.position, std::optional(c.position)) << c.name;
        EXPECT_EQ(request.settings.min_size, std::optional(Size{640, 400})) << c.name;
        EXPECT_THAT(leaves(state_, request.id.value), ElementsAre(leaf(2))) << c.name;
        EXPECT_FALSE(testing::window_at<main_window::State>(state_, request.id).layout.show_hidden)
            << c.name;
        EXPECT_THAT(focused_sessions(detached),
                    ElementsAre(std::to_string(request.id.value) + ":2"))
            << c.name;
        EXPECT_THAT(leaves(state_, 1), ElementsAre(leaf(1))) << c.name;
    }
}

TEST_F(PaneDragTest, WithoutItsWindowsPositionADetachedPaneOpensWhereTheDesktopPutsIt) {
    state_.window_geometry[window_id(1)].position.reset();
    state_.window_geometry[window_id(1)].cursor = Point{-50, 300};
    const GridPaneId picked = pick();
    state_.pane_drag.phase = PaneDragPhase::CursorKnown;
    state_.pane_drag.cursor = {400, 300};
    const AppTask detached = pane_drag_canceled(state_, window_id(1), picked);
    ASSERT_EQ(detached.names(), (std::vector<std::string>{"focus", "open_window", "done"}));
    const auto& request = std::get<task::OpenWindow>(detached.actions()[1].operation);
    EXPECT_EQ(request.settings.position, std::nullopt);
    EXPECT_EQ(request.settings.size, (Size{640, 592})); // 398 by 558 pane
}

} // namespace
} // namespace tarvex_ui::app
