#include "runner/application.hpp"

#include "app/app.hpp"
#include "runner/window_host.hpp"
#include "support/app_fixture.hpp"
#include "testing/fake_credential_store.hpp"
#include "testing/temp_dir.hpp"
#include "windows/main_window/message.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tarvex_ui::app {
namespace {

// The threads of the process, but for the HTTP client's worker pool: the first cloud call
// starts it and it serves every later one until the process ends.
std::size_t thread_count() {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(entry.path() / "comm"), name);
        if (name != "http-worker") ++count;
    }
    return count;
}

TEST(Application, OpensTheFirstMainWindowAndEndsWhenItCloses) {
    tarvex_testing::TempDir home;
    tarvex_testing::FakeCredentialStore store;
    const std::size_t threads_before = thread_count();
    {
        // The update check goes to an address where nothing answers.
        std::ofstream(home.path() / "settings.json") << R"({"api_base_url": "http://127.0.0.1:9"})";
        tarvex_toolkit::runner::Runner runner(
            application({.credential_store = &store, .home = home.path()}),
            {.worker_threads = 2, .blocking_threads = 1});
        runner.start();
        runner.runtime().process_now();

        const auto windows = runner.runtime().windows();
        ASSERT_EQ(windows.size(), 1U);
        ASSERT_TRUE(testing::has_window<windows::main_window::State>(runner.state(), windows[0]));
        auto* host = runner.runtime().window(windows[0]);
        ASSERT_NE(host, nullptr);
        EXPECT_TRUE(host->isVisible());

        runner.runtime().send(AppMessage(
            message::Window{windows[0], boxed(windows::main_window::TitleBar{
                                            windows::main_window::TitleBarMessage::CloseWindow})}));
        runner.runtime().process_now();
        EXPECT_TRUE(runner.runtime().has_exited());
        EXPECT_TRUE(runner.runtime().windows().empty());
        EXPECT_EQ(testing::window_count<windows::main_window::State>(runner.state()), 0U);
    }
    EXPECT_EQ(thread_count(), threads_before);
}

} // namespace
} // namespace tarvex_ui::app
