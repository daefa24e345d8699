/*
 * Runs the work of the session-preparing task directly on the test's thread and checks the message
 * it returns, once for connecting and once for starting offline.
 */
#include "windows/main_window/tasks.hpp"

#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

namespace tarvex_ui::windows::main_window {
namespace {

TEST(MainWindowTasks, PreparingASessionReadsItsFilesOffTheGuiThreadAndKeepsTheChoice) {
    tarvex_testing::TempDir home;
    struct Case {
        sessions::SessionStart start;
    };
    constexpr Case kCases[] = {{sessions::SessionStart::Connect},
                               {sessions::SessionStart::Offline}};
    // Both rounds share one home, so the second must also succeed with whatever the first left on
    // disk.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.start == sessions::SessionStart::Connect);
        const auto task = prepare_session_task(home.path(), "ice", "Ayla", c.start);
        ASSERT_EQ(task.name(), "prepare-session");
        auto prepared = task.run_work(0);
        ASSERT_TRUE(prepared.has_value());
        const auto& session = std::get<SessionPrepared>(*prepared).prepared;
        EXPECT_EQ(session.server, "ice");
        EXPECT_EQ(session.profile, "Ayla");
        EXPECT_EQ(session.start, c.start);
        EXPECT_EQ(session.home, home.path());
        // The cache directory has to exist once the work is done, not merely be named.
        EXPECT_TRUE(std::filesystem::is_directory(session.map_cache_dir));
    }
}

} // namespace
} // namespace tarvex_ui::windows::main_window
