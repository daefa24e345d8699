#include "runner/application.hpp"

#include "app/app.hpp"
#include "controls/text_view.hpp"
#include "element/contrast.hpp"
#include "runner/window_host.hpp"
#include "support/app_fixture.hpp"
#include "testing/fake_credential_store.hpp"
#include "testing/picture_colours.hpp"
#include "testing/temp_dir.hpp"
#include "windows/main_window/message.hpp"

#include <QApplication>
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

// How the label showing `text` in window `host` reads: its pixels, as the window draws them.
std::optional<tarvex_testing::PictureColours>
label_colours(tarvex_toolkit::runner::WindowHost& host, const std::string& text) {
    for (QWidget* widget : host.findChildren<QWidget*>()) {
        const auto* label = dynamic_cast<const tarvex_toolkit::controls::TextView*>(widget);
        if (label == nullptr || label->props().content != text || !label->isVisible()) continue;
        const QRect area(label->mapTo(&host, QPoint(0, 0)), label->size());
        return tarvex_testing::picture_colours(host.grab().toImage(), area);
    }
    return std::nullopt;
}

TEST(Application, LabelsReadInALightThemeInEveryWindow) {
    tarvex_testing::TempDir home;
    tarvex_testing::FakeCredentialStore store;
    std::ofstream(home.path() / "settings.json")
        << R"({"api_base_url": "http://127.0.0.1:9", "theme": "Solarized Light"})";
    tarvex_toolkit::runner::Runner runner(
        application({.credential_store = &store, .home = home.path()}),
        {.worker_threads = 2, .blocking_threads = 1});
    runner.start();
    runner.runtime().process_now();
    const auto first = runner.runtime().windows();
    ASSERT_EQ(first.size(), 1U);
    auto* main = runner.runtime().window(first[0]);
    ASSERT_NE(main, nullptr);
    QApplication::processEvents();
    const auto heading = label_colours(*main, "No active sessions");
    ASSERT_TRUE(heading.has_value());
    EXPECT_GT(tarvex_toolkit::element::luminance(heading->background), 0.5)
        << "the main window takes the light palette";
    EXPECT_GE(heading->contrast, 4.5);

    runner.runtime().send(
        AppMessage(message::Window{first[0], boxed(windows::main_window::OpenSettings{})}));
    runner.runtime().process_now();
    const auto both = runner.runtime().windows();
    ASSERT_EQ(both.size(), 2U);
    auto* settings = runner.runtime().window(both[0] == first[0] ? both[1] : both[0]);
    ASSERT_NE(settings, nullptr);
    QApplication::processEvents();
    const auto section = label_colours(*settings, "Preferences");
    ASSERT_TRUE(section.has_value());
    EXPECT_LT(tarvex_toolkit::element::luminance(section->background), 0.1)
        << "the settings window keeps the dark design";
    EXPECT_GE(section->contrast, 4.5);
}

} // namespace
} // namespace tarvex_ui::app
