#include "app/app.hpp"
#include "app/area_prefs.hpp"
#include "app/requests/requests.hpp"
#include "channel/bounded.hpp"
#include "channel/unbounded.hpp"
#include "session/registry/session_registry.hpp"
#include "support/app_fixture.hpp"
#include "support/app_update_support.hpp"
#include "support/log_lines.hpp"
#include "testing/temp_dir.hpp"
#include "windows/main_window/message.hpp"
#include "windows/settings/state.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_ui::app {
namespace {

using namespace update_tests;

TEST(AppUpdate, AWindowsTaskComesBackToTheSameWindowAndItsRequestFollows) {
    AppState state = app_state();
    add_main_window(state, 4);
    add_main_window(state, 5);

    const AppTask maximize = app_update(
        state, message::Window{window_id(4), boxed(main_window::TitleBar{
                                                 main_window::TitleBarMessage::ToggleMaximize})});
    EXPECT_THAT(maximize.names(), ElementsAre("toggle_maximize"));
    for (const auto& action : maximize.actions()) {
        EXPECT_EQ(action.window, window_id(4));
    }

    const AppTask settings = app_update(
        state, message::Window{window_id(5), boxed(main_window::TitleBar{
                                                 main_window::TitleBarMessage::SettingsPressed})});
    const auto ready = settings.ready_messages();
    ASSERT_EQ(ready.size(), 1U);
    EXPECT_NE(testing::window_open_of<settings_window::Open>(ready[0]), nullptr);

    EXPECT_TRUE(
        app_update(state, message::Window{window_id(5), boxed(main_window::MaximizedChanged{true})})
            .is_none());
    EXPECT_TRUE(testing::window_at<main_window::State>(state, window_id(5)).maximized);
    EXPECT_FALSE(testing::window_at<main_window::State>(state, window_id(4)).maximized);
}

TEST(AppUpdate, AnOpenedMainWindowGetsAStateOnceAndIsAskedForItsGeometry) {
    AppState state = app_state();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 1) {
            auto& layout = testing::window_at<main_window::State>(state, window_id(3)).layout;
            layout.columns.push_back(pane_layout::PaneColumn{pane_layout::PaneNode({1, 0}), 1});
        }
        const AppTask task =
            app_update(state, message::WindowOpened{window_id(3), main_window::Open{}});
        EXPECT_THAT(task.names(),
                    ElementsAre("done", "window_position", "window_size", "window_scale_factor"));
        ASSERT_EQ(testing::window_count<main_window::State>(state), 1U);
    }
    EXPECT_EQ(leaves(state, 3).size(), 1U);
}

TEST(AppUpdate, ClosingAMainWindowClosesTheSessionsWhoseMainPaneItShowed) {
    AppState state = app_state();
    for (SessionId id : {3U, 5U, 7U}) {
        add_session(state, id, "ice");
    }
    add_main_window(state, 1, {{7, 0}, {3, 0}, {5, 2}, {7, 0}, {7, 1}});
    add_main_window(state, 2, {{5, 0}});
    state.pane_drag = PaneDrag{.source_window = window_id(1),
                               .source_handle = 1,
                               .pane = {5, 2},
                               .phase = PaneDragPhase::AwaitingCursor,
                               .cursor = {}};
    state.window_order = {window_id(1), window_id(2), window_id(1)};
    (void)testing::take_log_lines();

    const AppTask closed = app_update(state, message::WindowClosed{window_id(1)});

    EXPECT_THAT(closed.names(), ElementsAre("close-session", "close-session", "focus"));
    EXPECT_FALSE(testing::has_window<main_window::State>(state, window_id(1)));
    EXPECT_THAT(state.window_order, ElementsAre(window_id(2)));
    EXPECT_EQ(state.pane_drag.phase, PaneDragPhase::None);
    std::vector<SessionId> open;
    for (const auto& [id, record] : state.sessions) {
        open.push_back(id);
    }
    EXPECT_THAT(open, ElementsAre(5));
    // The side pane of the surviving session moves to the remaining window.
    EXPECT_THAT(leaves(state, 2), ElementsAre(SessionPaneId{5, 0}, SessionPaneId{5, 2}));
}

TEST(AppUpdate, ClosingTheLastMainWindowEndsTheApplicationWhateverElseIsOpen) {
    AppState state = app_state();
    add_main_window(state, 1);
    add_map_editor(state, 2);
    state.windows.emplace(window_id(3),
                          settings_window::make_state(window_id(3), state.cloud.handle, {}));

    EXPECT_TRUE(app_update(state, message::WindowClosed{window_id(2)}).is_none());
    EXPECT_TRUE(app_update(state, message::WindowClosed{window_id(3)}).is_none());
    add_map_editor(state, 4);
    EXPECT_THAT(app_update(state, message::WindowClosed{window_id(1)}).names(),
                ElementsAre("exit"));
}

TEST(AppUpdate, AClosedDragSourceCancelsTheDragButAnotherWindowDoesNot) {
    AppState state = app_state();
    add_main_window(state, 1);
    add_main_window(state, 2);
    add_main_window(state, 3);
    state.pane_drag.source_window = window_id(2);
    state.pane_drag.phase = PaneDragPhase::CursorKnown;
    (void)app_update(state, message::WindowClosed{window_id(1)});
    EXPECT_EQ(state.pane_drag.phase, PaneDragPhase::CursorKnown);
    (void)app_update(state, message::WindowClosed{window_id(2)});
    EXPECT_EQ(state.pane_drag.phase, PaneDragPhase::None);
}

TEST(AppUpdate, TheDownloadPageOpensFromATaskWhoseFailureIsLogged) {
    AppState state = app_state();
    add_main_window(state, 1);
    (void)testing::take_log_lines();

    // Not run: it would start the desktop's browser.
    const AppTask opening =
        requests::handle_request(state, window_id(1), main_window::request::OpenDownloadPage{});
    EXPECT_THAT(opening.names(), ElementsAre("open_web_link"));
    EXPECT_TRUE(app_update(state, message::DownloadPageOpened{std::nullopt}).is_none());
    EXPECT_TRUE(app_update(state, message::DownloadPageOpened{"no browser"}).is_none());
    EXPECT_THAT(
        testing::take_log_lines(),
        ElementsAre("INFO tarvex_ui::app: opening the download page (https://tarvex.app/download)",
                    "ERROR tarvex_ui::app: failed to open the download page "
                    "(https://tarvex.app/download): no browser"));
}

TEST(AppUpdate, WindowEventsKeepGeometryFocusOrderAndTheDragsCursor) {
    AppState state = app_state();
    const WindowId one = window_id(1);
    const WindowId two = window_id(2);
    state.window_order = {two, one, one};
    state.pane_drag.source_window = one;
    state.pane_drag.phase = PaneDragPhase::AwaitingCursor;

    (void)app_update(state, message::WindowEvent{one, window_event::Focused{}});
    EXPECT_THAT(state.window_order, ElementsAre(one, two));
    const WindowGeometry& fresh = state.window_geometry.at(one);
    EXPECT_FALSE(fresh.position || fresh.cursor);
    EXPECT_EQ(fresh.size, (Size{0, 0}));
    EXPECT_EQ(fresh.scale_factor, 1.0F);

    (void)app_update(state, message::WindowEvent{one, window_event::Moved{{10, 20}}});
    (void)app_update(state, message::WindowEvent{one, window_event::Position{std::nullopt}});
    EXPECT_EQ(state.window_geometry.at(one).position, (Point{10, 20}));
    (void)app_update(state, message::WindowEvent{one, window_event::Opened{std::nullopt, {5, 6}}});
    EXPECT_EQ(state.window_geometry.at(one).position, (Point{10, 20}));
    EXPECT_EQ(state.window_geometry.at(one).size, (Size{5, 6}));

    (void)app_update(state, message::WindowEvent{two, window_event::CursorMoved{{1, 1}}});
    EXPECT_EQ(state.pane_drag.phase, PaneDragPhase::AwaitingCursor);
    (void)app_update(state, message::WindowEvent{one, window_event::CursorMoved{{3, 4}}});
    (void)app_update(state, message::WindowEvent{one, window_event::CursorMoved{{7, 8}}});
    EXPECT_EQ(state.pane_drag.phase, PaneDragPhase::CursorKnown);
    EXPECT_EQ(state.pane_drag.cursor, (Point{3, 4}));
    EXPECT_EQ(state.window_geometry.at(one).cursor, (Point{7, 8}));
    EXPECT_EQ(state.window_geometry.at(two).cursor, (Point{1, 1}));
}

TEST(AppUpdate, SessionTrafficReachesOnlySessionsWithARecord) {
    AppState state = app_state();
    add_main_window(state, 1, {{4, 0}});
    add_main_window(state, 2, {{9, 0}, {9, 3}});
    add_session(state, 4, "ice");
    (void)testing::take_log_lines();

    // Without a record nothing happens and nothing is logged.
    EXPECT_TRUE(app_update(state, message::Session{runtime_event::PaneRemoved{3}, 9}).is_none());
    EXPECT_EQ(leaves(state, 2).size(), 2U);
    EXPECT_TRUE(
        app_update(state, message::SessionRecordUpdate{record_message::Close{}, 9}).is_none());
    EXPECT_TRUE(testing::take_log_lines().empty());

    runtime_event::PaneOpened opened;
    opened.pane.id = 2;
    (void)app_update(state, message::Session{opened, 4});
    EXPECT_THAT(leaves(state, 1), ElementsAre(SessionPaneId{4, 0}, SessionPaneId{4, 2}));
    (void)app_update(state, message::Session{runtime_event::PaneRemoved{2}, 4});
    EXPECT_THAT(leaves(state, 1), ElementsAre(SessionPaneId{4, 0}));

    const AppTask located =
        app_update(state, message::SessionRecordUpdate{record_message::Location{12, area(1)}, 4});
    const auto messages = located.ready_messages();
    ASSERT_EQ(messages.size(), 1U);
    ASSERT_NE(as<message::CurrentLocation>(messages[0]), nullptr);
    EXPECT_EQ(as<message::CurrentLocation>(messages[0])->room_number, 12);

    // The window left without panes closes; the other main window stays.
    EXPECT_THAT(app_update(state, message::SessionRecordUpdate{record_message::Close{}, 4}).names(),
                ElementsAre("close-session", "close_window"));
    EXPECT_TRUE(state.sessions.empty());
    EXPECT_TRUE(leaves(state, 1).empty());
    EXPECT_THAT(testing::take_log_lines(), ElementsAre("INFO tarvex_ui::app: Closed session 4"));
}

// The update only returns the close; the runtime gets it when the task runs, through its ready
// sender or, before it is ready, through the session registry.
TEST(AppUpdate, ClosingASessionHandsItsRuntimeTheCloseAsATask) {
    namespace runtime = tarvex_core::session::runtime;
    namespace registry = tarvex_core::session::registry;
    AppState state = app_state();
    add_main_window(state, 1, {{4, 0}, {5, 0}});
    add_session(state, 4, "ice");
    add_session(state, 5, "ice");
    auto [ready_tx, ready_rx] = tarvex_platform::channel::make_unbounded<runtime::RuntimeAction>();
    state.sessions.at(4).runtime_tx = ready_tx;
    auto [loading_tx, loading_rx] =
        tarvex_platform::channel::make_unbounded<runtime::RuntimeAction>();
    auto [output_tx, output_rx] = tarvex_platform::channel::make_bounded<runtime::SessionOutput>(1);
    registry::session_registry_register(
        5, std::make_shared<const registry::SessionHandle>(
               registry::SessionHandle{.server_name = SharedText("ice"),
                                       .character_name = SharedText("Ayla"),
                                       .character_subtext = SharedText(),
                                       .runtime_tx = loading_tx,
                                       .output_tx = output_tx,
                                       .id = 5}));
    (void)testing::take_log_lines();

    const AppTask ready =
        app_update(state, message::SessionRecordUpdate{record_message::Close{}, 4});
    const AppTask loading =
        app_update(state, message::SessionRecordUpdate{record_message::Close{}, 5});
    EXPECT_FALSE(ready_rx.try_receive().has_value());
    EXPECT_FALSE(loading_rx.try_receive().has_value());
    tarvex_toolkit::task::run_sends(ready.actions());
    tarvex_toolkit::task::run_sends(loading.actions());
    const auto closed = [](auto& receiver) {
        auto action = receiver.try_receive();
        return action.has_value() && std::holds_alternative<runtime::action::Close>(*action);
    };
    EXPECT_TRUE(closed(ready_rx));
    EXPECT_TRUE(closed(loading_rx));
    registry::session_registry_unregister(5);
    (void)testing::take_log_lines();
}

TEST(AppUpdate, StartingAPaneDragAsksEveryMainWindowForItsPosition) {
    AppState state = app_state();
    for (std::uint64_t id : {3, 1, 2}) {
        add_main_window(state, id);
    }
    const AppTask queries = requests::handle_request(
        state, window_id(2), main_window::request::PaneDragStarted{{77}, {4, 1}});
    EXPECT_THAT(queries.names(),
                ElementsAre("window_position", "window_position", "window_position"));
    std::vector<std::uint64_t> asked;
    for (const auto& action : queries.actions()) {
        asked.push_back(action.window->value);
    }
    EXPECT_THAT(asked, ElementsAre(1, 2, 3));
    EXPECT_EQ(state.pane_drag.phase, PaneDragPhase::AwaitingCursor);
    EXPECT_EQ(state.pane_drag.source_window, window_id(2));

    // Only the source window's own drop ends the drag.
    (void)requests::handle_request(state, window_id(1), main_window::request::PaneDropped{});
    EXPECT_EQ(state.pane_drag.phase, PaneDragPhase::AwaitingCursor);
    (void)requests::handle_request(state, window_id(2), main_window::request::PaneDropped{});
    EXPECT_EQ(state.pane_drag.phase, PaneDragPhase::None);
}

} // namespace
} // namespace tarvex_ui::app
