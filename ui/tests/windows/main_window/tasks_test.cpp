#include "windows/main_window/tasks.hpp"

#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

namespace tarvex_ui::windows::main_window {
namespace {

TEST(MainWindowTasks, PreparingASessionReadsItsFilesOffTheGuiThreadAndKeepsTheChoice) {
    tarvex_testing::TempDir home;
    struct Case {
        OpenAs open_as;
        bool connect;
    };
    constexpr Case kCases[] = {{OpenAs::Connected, true}, {OpenAs::Offline, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.connect);
        const auto task = prepare_session(home.path(), "ice", "Ayla", c.open_as);
        ASSERT_EQ(task.name(), "prepare-session");
        auto prepared = task.run_work(0);
        ASSERT_TRUE(prepared.has_value());
        const auto& session = std::get<SessionPrepared>(*prepared).prepared;
        EXPECT_EQ(session.server, "ice");
        EXPECT_EQ(session.profile, "Ayla");
        EXPECT_EQ(session.connect, c.connect);
        EXPECT_EQ(session.home, home.path());
        EXPECT_TRUE(std::filesystem::is_directory(session.map_cache_dir));
    }
}

} // namespace
} // namespace tarvex_ui::windows::main_window
