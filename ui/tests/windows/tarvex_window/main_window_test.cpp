/*
 * Drives main_window_update with messages and checks what comes back: the layout, the session
 * records, the task to run and any request to the owner. Each test builds its own Window, whose
 * state, session store and home directory are shared by the messages it sends. Opening a session
 * takes two updates, because the first only returns a task and the result of that task's work is
 * the message for the second. Log lines outlive a single test, so they are taken before any
 * expectation about them.
 */
#include "windows/tarvex_window/main_window.hpp"

#include "element/inspect.hpp"
#include "support/app_fixture.hpp"
#include "support/log_lines.hpp"
#include "testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::tarvex_window {
namespace {

namespace element = tarvex_toolkit::element;
namespace sm = sessions::session_message;
using ::testing::ElementsAre;

// A main window with its own session services below a temporary home.
struct Window {
    tarvex_testing::TempDir home;
    lib::SessionStore sessions;
    State state = make_state(testing::window_id(7), testing::cloud_handle());

    Window() {
        state.services = std::make_shared<sessions::SessionServices>();
        state.services->home = home.path();
        // A fixed start makes the ids predictable: the first session opened gets 12 and the next
        // one 13.
        state.services->next_session_id = 12;
        (void)testing::take_log_lines();
    }
    Update send(Message message) { return main_window_update(state, std::move(message), sessions); }
    // Opens a session the way the connect dialog asks for one, running the file work here.
    lib::SessionId open(std::string server, std::string profile, bool connect) {
        ConnectOutcome chosen;
        if (connect) {
            chosen = connect::Connect{std::move(server), std::move(profile)};
        } else {
            chosen = connect::OpenOffline{std::move(server), std::move(profile)};
        }
        Update asked = send(ConnectDialogDone{std::move(chosen)});
        EXPECT_EQ(asked.task.name(), "prepare-session");
        // Runs the work inline instead of on a task runner. Its value is the message the window
        // would receive later, so it is sent back by hand below.
        auto prepared = asked.task.run_work(0);
        EXPECT_TRUE(prepared.has_value());
        Update opened = send(std::move(*prepared));
        EXPECT_EQ(opened.task.name(), "focus");
        // 0 stands for no active session, which cannot be mistaken for an id here because
        // numbering starts at 12.
        return state.layout.active_session.value_or(0);
    }
};

TEST(MainWindowSessions, OpeningASessionShowsItsMainPaneAndMakesItActive) {
    Window window;
    const lib::SessionId first = window.open("ice", "Ayla", true);
    EXPECT_THAT(testing::take_log_lines(),
                ElementsAre("INFO tarvex_ui::windows::tarvex_window: Connect requested for Ayla "
                            "on ice"));
    const lib::SessionId second = window.open("fire", "Bo", false);
    // The first open's line was taken above, so only the second one is expected.
    EXPECT_THAT(testing::take_log_lines(),
                ElementsAre("INFO tarvex_ui::windows::tarvex_window: Open offline requested for "
                            "Bo on fire"));
    EXPECT_EQ(first, 12U);
    EXPECT_EQ(second, 13U);
    EXPECT_EQ(window.state.layout.previous_session, first);
    EXPECT_THAT(collect_leaves(window.state),
                ElementsAre(lib::SessionPaneId{12, 0}, lib::SessionPaneId{13, 0}));
    EXPECT_TRUE(window.sessions.at(12).data.wants_connection);
    EXPECT_FALSE(window.sessions.at(13).data.wants_connection);
    EXPECT_TRUE(window.sessions.at(12).stream);
}

TEST(MainWindowSessions, SessionMessagesReachTheirRecordAndCloseBecomesARequest) {
    Window window;
    const lib::SessionId id = window.open("ice", "Ayla", false);
    (void)testing::take_log_lines();

    window.sessions.at(id).data.notice = sessions::Notice{"Map hidden", std::nullopt};
    (void)window.send(Session{id, sm::DismissNotice{}});
    EXPECT_FALSE(window.sessions.at(id).data.notice.has_value());
    // A session without a record: dropped.
    EXPECT_TRUE(window.send(Session{99, sm::Connect{}}).task.is_none());

    const Update closed = window.send(Session{id, sm::Close{}});
    ASSERT_TRUE(closed.request.has_value());
    const auto* close = std::get_if<action::CloseSession>(&*closed.request);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->session, id);
    // The update only asks for the close; the record stays in the store until something else acts
    // on the request.
    EXPECT_TRUE(window.sessions.contains(id));
}

TEST(MainWindowSessions, FocusingASessionShownElsewhereActivatesItWithoutFocusingAnything) {
    Window window;
    const lib::SessionId id = window.open("ice", "Ayla", false);
    auto& layout = window.state.layout;
    // Emptying the columns leaves a session that has a record but no pane in this window. The
    // active session is reset as well, so the check below proves that the message set it.
    const auto columns = std::exchange(layout.columns, {});
    layout.active_session.reset();
    EXPECT_EQ(window.send(FocusSession{id}).task.name(), "none");
    EXPECT_EQ(layout.active_session, id);
    // With the pane back, the same message also returns a focus task.
    layout.columns = columns;
    EXPECT_EQ(window.send(FocusSession{id}).task.name(), "focus");
}

} // namespace
} // namespace tarvex_ui::windows::tarvex_window
