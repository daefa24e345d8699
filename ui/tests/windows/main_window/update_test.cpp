/*
 * Drives the main window's update together with the application state around it. The Window helper
 * plays the runtime: send() runs the window's update alone, apply() also passes the resulting
 * request to the application, and open() walks the whole way from the dialog's answer to a focused
 * session. Session records belong to the application and are handed to the update by reference,
 * while layout, dialog and services sit in the window's state. A test that calls send() therefore
 * sees what the window asks for without the application acting on it.
 */
#include "windows/main_window/update.hpp"

#include "app/requests/requests.hpp"
#include "element/inspect.hpp"
#include "mapper/mapper.hpp"
#include "support/app_fixture.hpp"
#include "support/log_lines.hpp"
#include "testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::main_window {
namespace {

namespace element = tarvex_toolkit::element;
namespace sm = sessions::session_message;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The state of a main window 7 added to `app`.
State& add_window(app::AppState& app) {
    const WindowId id = testing::window_id(7);
    const auto added =
        app.windows.emplace(id, make_state(id, testing::cloud_handle().account.load())).first;
    // The state is boxed inside the application's window entry, so the reference holds only as
    // long as that entry does.
    return std::get<Box<State>>(added->second).get();
}

// A main window of an application, with its own session services below a temporary home. The
// application opens the sessions the window asks for.
struct Window {
    // The order of the members matters. The sessions and state members refer into the application,
    // which must be built before them, and the home comes first so that it is destroyed after
    // everything that may still use its files.
    tarvex_testing::TempDir home;
    app::AppState app = testing::app_state();
    sessions::SessionRecords& sessions = app.sessions;
    State& state = add_window(app);

    Window() {
        state.services = std::make_shared<sessions::SessionServices>();
        state.services->home = home.path();
        // Fixes the ids the tests expect: the first session opened is 12, the next 13. The log is
        // then emptied so that later checks see no lines from this setup.
        state.services->next_session_id = 12;
        (void)testing::take_log_lines();
    }
    Update send(Message message) { return main_window_update(state, std::move(message), sessions); }
    // Opens a session the way the connect dialog asks for one, running the file work here.
    sessions::SessionId open(std::string server, std::string profile, bool connect) {
        // The strings are moved in one branch only, so the outcome is built there and not
        // beforehand.
        ConnectOutcome chosen;
        if (connect) {
            chosen = connect::Connect{std::move(server), std::move(profile)};
        } else {
            chosen = connect::OpenOffline{std::move(server), std::move(profile)};
        }
        // The first update just returns a task. Its work is run by hand below, and the resulting
        // message goes back to the window, which must answer with a request and no further task.
        Update asked = send(ConnectDialogDone{std::move(chosen)});
        EXPECT_EQ(asked.task.name(), "prepare-session");
        auto prepared = asked.task.run_work(0);
        EXPECT_TRUE(prepared.has_value());
        Update open = send(std::move(*prepared));
        EXPECT_TRUE(open.task.is_none());
        // The ASSERT macros return void and cannot be used in a function with a result, hence the
        // recorded failure and the early return. It also keeps the request from being dereferenced
        // when there is none.
        if (!open.request || !std::holds_alternative<request::OpenSession>(*open.request)) {
            ADD_FAILURE() << "the window did not ask the application to open the session";
            return 0;
        }
        // The application opens the session here, but its task still has to be run for the window
        // to hear of it.
        const app::AppTask opened =
            app::requests::handle_request(app, state.id, std::move(*open.request));
        // The application tells the window once the session is open.
        app::AppTask focus;
        // Each message from the task goes through the application's update, and the task that
        // update returns is kept. It must be the one that focuses the new pane.
        opened.run_now(
            [&](app::AppMessage told) { focus = app::app_update(app, std::move(told)); });
        EXPECT_EQ(focus.name(), "focus");
        // Ids start at 12 here, so 0 can only mean that no session became active.
        return state.layout.active_session.value_or(0);
    }
    // Sends `message`, and what the window asks to the application.
    Update apply(Message message) {
        Update update = send(std::move(message));
        // The request is copied to the application, not moved, so the caller can still examine it
        // in the returned update.
        if (update.request) {
            (void)app::requests::handle_request(app, state.id, *update.request);
        }
        return update;
    }
};

TEST(MainWindowSessions, OpeningASessionShowsItsMainPaneAndMakesItActive) {
    Window window;
    const sessions::SessionId first = window.open("ice", "Ayla", true);
    // The temporary home has no configuration for the server. The failed load is logged, yet the
    // session opens all the same.
    EXPECT_THAT(testing::take_log_lines(),
                ElementsAre("INFO tarvex_ui::windows::main_window: Connect requested for Ayla "
                            "on ice",
                            HasSubstr("Failed to load server config for 'ice'")));
    const sessions::SessionId second = window.open("fire", "Bo", false);
    EXPECT_THAT(testing::take_log_lines(),
                ElementsAre("INFO tarvex_ui::windows::main_window: Open offline requested for "
                            "Bo on fire",
                            HasSubstr("Failed to load server config for 'fire'")));
    EXPECT_EQ(first, 12U);
    EXPECT_EQ(second, 13U);
    // Opening 13 made it active and moved 12 to the previous place.
    EXPECT_EQ(window.state.layout.previous_session, first);
    EXPECT_THAT(collect_leaves(window.state),
                ElementsAre(sessions::SessionPaneId{12, 0}, sessions::SessionPaneId{13, 0}));
    // The choice made in the dialog is kept in the record: 12 was opened to connect, 13 offline.
    EXPECT_TRUE(window.sessions.at(12).data.wants_connection);
    EXPECT_FALSE(window.sessions.at(13).data.wants_connection);
    EXPECT_TRUE(window.sessions.at(12).stream);
}

TEST(MainWindowSessions, SessionMessagesReachTheirRecordAndCloseBecomesARequest) {
    Window window;
    const sessions::SessionId id = window.open("ice", "Ayla", false);
    (void)testing::take_log_lines();

    // This notice has no button. Dismissing it becomes a general session update, and apply() lets
    // the application carry it out, so the notice is gone afterwards.
    window.sessions.at(id).data.notice = sessions::Notice{"Map hidden", std::nullopt};
    const Update dismissed = window.apply(Session{id, sm::DismissNotice{}});
    ASSERT_TRUE(dismissed.request.has_value());
    EXPECT_TRUE(std::holds_alternative<request::UpdateSession>(*dismissed.request));
    EXPECT_FALSE(window.sessions.at(id).data.notice.has_value());
    // The button of a map notice is the application's to act on.
    window.sessions.at(id).data.notice = sessions::Notice{"'Keep' now shows on ice", "Undo"};
    // With an action attached, the same message turns into a different request, one that names the
    // session.
    window.sessions.at(id).data.notice_action = sessions::MapNoticeAction{};
    const Update pressed = window.send(Session{id, sm::DismissNotice{}});
    ASSERT_TRUE(pressed.request.has_value());
    const auto* dismiss = std::get_if<request::DismissNotice>(&*pressed.request);
    ASSERT_NE(dismiss, nullptr);
    EXPECT_EQ(dismiss->session, id);
    // A session without a record: dropped.
    EXPECT_TRUE(window.send(Session{99, sm::Connect{}}).task.is_none());

    // The window only asks for the close. As send() does not pass the request on, the record must
    // still be there at the end.
    const Update closed = window.send(Session{id, sm::Close{}});
    ASSERT_TRUE(closed.request.has_value());
    const auto* close = std::get_if<request::CloseSession>(&*closed.request);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->session, id);
    EXPECT_TRUE(window.sessions.contains(id));
}

TEST(MainWindowSessions, TheMapEditorButtonOpensAnEditorOnTheActiveSessionsMapper) {
    Window window;
    // No session is active yet, so the button asks for nothing.
    EXPECT_FALSE(window.send(TitleBar{TitleBarMessage::MapEditorPressed}).request.has_value());
    const sessions::SessionId id = window.open("ice", "Ayla", false);

    const Update pressed = window.send(TitleBar{TitleBarMessage::MapEditorPressed});
    ASSERT_TRUE(pressed.request.has_value());
    const auto* open = std::get_if<request::OpenMapEditor>(&*pressed.request);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->server_name, "ice");
    ASSERT_NE(open->mapper, nullptr);
    // What the editor is told reaches the session's own mapper.
    const auto mapper = sessions::session_mapper(window.sessions.at(id));
    // The session's mapper is fetched separately from the one in the request, so that a change
    // made through one can be looked for in the other.
    ASSERT_NE(mapper, nullptr);
    map_editor::AreaId area;
    area.bytes[15] = 7;
    // The first argument comes back in the snapshot as the scoped-out areas. The snapshot is
    // fetched again after each change.
    open->mapper->set_hidden_maps({area}, {});
    EXPECT_TRUE(mapper->snapshot()->scoped_out_areas->contains(area));
    open->mapper->set_disabled_areas({area});
    EXPECT_TRUE(mapper->snapshot()->disabled_areas->contains(area));

    // A session without a mapper has no editor to open.
    auto params = std::make_shared<sessions::SessionParams>(*window.sessions.at(id).data.params);
    // The parameters sit behind a shared pointer, so an altered copy replaces them as a whole;
    // holders of the earlier ones keep their mapper.
    params->mapper = nullptr;
    window.sessions.at(id).data.params = std::move(params);
    EXPECT_FALSE(window.send(TitleBar{TitleBarMessage::MapEditorPressed}).request.has_value());
}

TEST(MainWindowSessions, FocusingASessionShownElsewhereActivatesItWithoutFocusingAnything) {
    Window window;
    const sessions::SessionId id = window.open("ice", "Ayla", false);
    auto& layout = window.state.layout;
    // Without columns the session has no pane in this window, although its record remains. The
    // active session is cleared too, so that setting it again can be seen.
    const auto columns = std::exchange(layout.columns, {});
    layout.active_session.reset();
    EXPECT_EQ(window.send(FocusSession{id}).task.name(), "none");
    EXPECT_EQ(layout.active_session, id);
    // Putting the columns back, with no rebuild of the grid, is enough for the same message to
    // give a focus task.
    layout.columns = columns;
    EXPECT_EQ(window.send(FocusSession{id}).task.name(), "focus");
}

// The grid's split id for a divider of the layout.
tarvex_toolkit::pane_grid::SplitId split_of(const pane_layout::PaneLayout& layout,
                                            const pane_layout::SplitTarget& wanted) {
    // The table leads from split id to divider, so finding the id for a divider means searching
    // it.
    for (const auto& [split, target] : layout.split_targets) {
        if (target == wanted) return split;
    }
    ADD_FAILURE() << "no such divider";
    return {};
}

TEST(MainWindowPanes, ResizingADividerSharesTheWeightOrSetsTheSplitsRatio) {
    using pane_layout::PaneColumn;
    using pane_layout::PaneNode;
    using pane_layout::SplitSize;
    using pane_layout::SplitTarget;
    // Stands in the third column in every case. Moving a divider between columns must leave it as
    // it is.
    const SplitSize fixed{SplitSize::Fixed{.first_side = true, .pixels = 120}};
    struct Case {
        const char* name;
        std::vector<float> weights;
        SplitTarget divider;
        float ratio;
        bool hide_middle;
        std::vector<float> want_weights;
        SplitSize want_split;
    };
    // A divider shares out the weight of the column before it and those after it; earlier columns
    // keep theirs. For weights 1, 1, 2 and the first divider at 0.5, the total of 4 gives 2 to the
    // first column, and the other 2 is split 1 to 2 into 2/3 and 4/3. For the last divider at
    // 0.25, the 3 to its right and left becomes 0.75 and 2.25. When the later columns weigh
    // nothing there is no proportion to share by, and the weights stay.
    const std::vector<Case> cases{
        {"first divider",
         {1, 1, 2},
         {SplitTarget::Column{0}},
         0.5,
         false,
         {2, 2.0F / 3, 4.0F / 3},
         fixed},
        {"last divider", {1, 1, 2}, {SplitTarget::Column{1}}, 0.5, false, {1, 1.5, 1.5}, fixed},
        {"last divider, a quarter",
         {1, 1, 2},
         {SplitTarget::Column{1}},
         0.25,
         false,
         {1, 0.75, 2.25},
         fixed},
        {"hidden columns share too",
         {1, 1, 2},
         {SplitTarget::Column{0}},
         0.5,
         true,
         {2, 2.0F / 3, 4.0F / 3},
         fixed},
        {"nothing after the divider weighs",
         {1, 0, 0},
         {SplitTarget::Column{0}},
         0.5,
         false,
         {1, 0, 0},
         fixed},
        {"a split in a column becomes proportional",
         {1, 1, 2},
         {SplitTarget::Node{.path = {}, .column = 2}},
         0.3,
         false,
         {1, 1, 2},
         SplitSize{SplitSize::Ratio{0.3F}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window;
        pane_layout::PaneLayout& layout = window.state.layout;
        // Leaves the hidden middle column out of the grid, where its weight must still take part
        // in the sharing.
        layout.show_hidden = false;
        layout.columns = {
            PaneColumn{PaneNode(sessions::SessionPaneId{1, 0}), 1},
            PaneColumn{PaneNode(sessions::SessionPaneId{2, 0}), 1},
            PaneColumn{PaneNode(tarvex_toolkit::pane_grid::SplitAxis::Horizontal, fixed,
                                PaneNode(sessions::SessionPaneId{3, 0}),
                                PaneNode(sessions::SessionPaneId{3, 1})),
                       1},
        };
        if (c.hide_middle) layout.hidden_panes.insert(sessions::SessionPaneId{2, 0});
        // The divider lookup below needs the split ids that belong to these columns.
        pane_layout::rebuild_pane_grid(layout);
        // The grid was built with weights of 1. The case's weights are set afterwards, so the
        // resize has to work from the layout's weights and not from ratios in the grid.
        for (std::size_t i = 0; i < c.weights.size(); ++i) {
            layout.columns[i].weight = c.weights[i];
        }

        (void)window.send(PaneResized{{.split = split_of(layout, c.divider), .ratio = c.ratio}});
        for (std::size_t i = 0; i < c.want_weights.size(); ++i) {
            EXPECT_NEAR(layout.columns[i].weight, c.want_weights[i], 1e-5) << "column " << i;
        }
        // Compared exactly, because the sizes are stored as given and not calculated: the length
        // of 120 stays, or the ratio becomes 0.3.
        EXPECT_EQ(layout.columns[2].root.split()->size, c.want_split);
    }
}

// A script's pane split off at a length before the window first laid out its grid opens at
// that length once the grid has a size, and keeps it as the window grows.
TEST(MainWindowPanes, AFixedSplitMadeBeforeTheGridHadASizeTakesItsLengthWhenTheGridGetsOne) {
    using pane_layout::PaneNode;
    using pane_layout::SplitSize;
    Window window;
    pane_layout::PaneLayout& layout = window.state.layout;
    // The length belongs to the second side, so the ratio, which is the first side's share, has to
    // be derived from the width.
    layout.columns = {
        {.root = PaneNode(tarvex_toolkit::pane_grid::SplitAxis::Vertical,
                          SplitSize{SplitSize::Fixed{.first_side = false, .pixels = 360}},
                          PaneNode(sessions::SessionPaneId{1, 0}),
                          PaneNode(sessions::SessionPaneId{1, 1})),
         .weight = 1}};
    pane_layout::rebuild_pane_grid(layout);
    // Reads the root split afresh on each call; the get throws if the root is a single pane.
    const auto split_ratio = [&] {
        return std::get<std::unique_ptr<tarvex_toolkit::pane_grid::Layout::Split>>(
                   layout.grid->layout().root().content)
            ->ratio;
    };
    // A length cannot become a share without a width, so the split starts at one half.
    EXPECT_FLOAT_EQ(split_ratio(), 0.5f) << "no size yet";
    // The new pane is the second: it keeps 360 px and half the spacing of the divider.
    for (const float width : {1024.0f, 1600.0f}) {
        SCOPED_TRACE(width);
        (void)window.send(GridResized{{width, 768}});
        // 360 px plus 2 px for half the divider's spacing makes 362. At a width of 1024 the ratio
        // is about 0.646, at 1600 about 0.774; a ratio kept from the first width would fail the
        // second round.
        EXPECT_NEAR((1 - split_ratio()) * width, 362.0f, 0.01f);
    }
}

TEST(MainWindowPanes, ClickingAPaneLeavesMenuModeOnlyWhilePaneHeadersAreShown) {
    struct Case {
        const char* name;
        bool hide_pane_headers;
        bool click_active;
        bool want_show_hidden;
        std::size_t want_grid_panes;
        const char* want_task;
    };
    // Menu mode is on and session 13's pane is hidden, so the grid shows it until menu mode
    // ends.
    constexpr Case kCases[] = {
        {"headers shown, other session", false, false, false, 1, "focus"},
        {"headers shown, active session", false, true, false, 1, "none"},
        {"headers hidden, other session", true, false, true, 2, "focus"},
        {"headers hidden, active session", true, true, true, 2, "none"},
    };
    // The click always lands on session 12. What varies is whether 12 or 13 was active before and
    // whether headers are shown.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Window window;
        window.open("ice", "Ayla", false);
        window.open("fire", "Bo", false);
        pane_layout::PaneLayout& layout = window.state.layout;
        layout.active_session = c.click_active ? 12 : 13;
        layout.show_hidden = true;
        // Session 13 is hidden, but menu mode puts it in the grid, which therefore starts with two
        // panes. Leaving menu mode must drop it again and bring the count to one.
        layout.hidden_panes.insert(sessions::SessionPaneId{13, 0});
        pane_layout::rebuild_pane_grid(layout);
        tarvex_toolkit::pane_grid::PaneId clicked{};
        // Pane ids are given out by the grid, so the one for session 12 is looked up after the
        // rebuild.
        for (const auto& [pane, leaf] : layout.grid->panes()) {
            if (leaf->session == 12) clicked = pane;
        }

        const Update update = window.send(
            PaneClicked{clicked, c.hide_pane_headers ? PaneHeaders::Hidden : PaneHeaders::Shown});
        // Focus is asked for when the click changes the active session; clicking the pane of the
        // active one gives no task, even if menu mode ends.
        EXPECT_EQ(update.task.name(), c.want_task);
        EXPECT_EQ(layout.show_hidden, c.want_show_hidden);
        EXPECT_EQ(layout.grid->panes().size(), c.want_grid_panes);
        EXPECT_EQ(layout.active_session, 12U);
    }
    // A pane the grid no longer has changes nothing.
    Window window;
    window.open("ice", "Ayla", false);
    window.state.layout.show_hidden = true;
    // A default id matches no pane here, so menu mode must survive the click.
    EXPECT_EQ(window.send(PaneClicked{tarvex_toolkit::pane_grid::PaneId{}}).task.name(), "none");
    EXPECT_TRUE(window.state.layout.show_hidden);
}

TEST(MainWindowSubscription, DialogKeysActOnlyInTheWindowTheyWerePressedIn) {
    Window window;
    const WindowId own = window.state.id;
    const WindowId other = testing::window_id(8);
    // The dialog must be open for its keys to have something to act on.
    window.state.connect_dialog.emplace();
    // The message carries the window the key was pressed in, and an id other than this window's
    // gives no task.
    EXPECT_EQ(window.send(FocusNext{other}).task.name(), "none");
    EXPECT_EQ(window.send(FocusNext{own}).task.name(), "focus_next");
    EXPECT_EQ(window.send(FocusPrevious{own}).task.name(), "focus_previous");
    (void)window.send(CancelDialog{other});
    // The foreign cancel is tried first, since the window's own closes the dialog and would leave
    // nothing to check.
    EXPECT_TRUE(window.state.connect_dialog.has_value());
    (void)window.send(CancelDialog{own});
    EXPECT_FALSE(window.state.connect_dialog.has_value());
}

} // namespace
} // namespace tarvex_ui::windows::main_window
