/*
 * Runs the whole application on a real runner with real Qt windows, a temporary home folder and a
 * fake credential store. The tests send the messages a user's actions would send, let the runner
 * process them, and then look at the open windows, the state or the drawn pixels. Settings have to
 * be on disk before the runner is built, and after a message the runner is processed first and
 * Qt's events second, so that a picture shows the result.
 */
#include "runner/application.hpp"

#include "app/app.hpp"
#include "controls/text_view.hpp"
#include "element/contrast.hpp"
#include "runner/window_host.hpp"
#include "support/app_fixture.hpp"
#include "terminal_themes/terminal_themes.hpp"
#include "testing/fake_credential_store.hpp"
#include "testing/picture_colours.hpp"
#include "testing/temp_dir.hpp"
#include "windows/automations/window.hpp"
#include "windows/main_window/message.hpp"
#include "windows/settings/message.hpp"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace tarvex_ui::app {
namespace {

// The threads of the process, but for the HTTP client's worker pool: the first cloud call
// starts it and it serves every later one until the process ends.
std::size_t thread_count() {
    std::size_t count = 0;
    // Linux lists one entry per live thread of the process here, so the count needs no help from
    // the code that started the threads.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        // A thread that ends between the listing and this read leaves the name empty and is still
        // counted. The compared name has 11 characters, which fits the 15 that Linux keeps of a
        // thread's name.
        std::getline(std::ifstream(entry.path() / "comm"), name);
        if (name != "http-worker") ++count;
    }
    return count;
}

TEST(Application, OpensTheFirstMainWindowAndEndsWhenItCloses) {
    tarvex_testing::TempDir home;
    tarvex_testing::FakeCredentialStore store;
    // Counted before the runner exists, so that the runner's own worker and blocking threads are
    // not part of the baseline.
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
        // An ASSERT, because the next lines index the first window and would read past the end of
        // an empty list.
        ASSERT_EQ(windows.size(), 1U);
        ASSERT_TRUE(testing::has_window<windows::main_window::State>(runner.state(), windows[0]));
        auto* host = runner.runtime().window(windows[0]);
        ASSERT_NE(host, nullptr);
        EXPECT_TRUE(host->isVisible());

        // This is the message the title bar's close button carries, so the test covers the way
        // from the button's message to the end of the application without a mouse event.
        runner.runtime().send(AppMessage(
            message::Window{windows[0], boxed(windows::main_window::TitleBar{
                                            windows::main_window::TitleBarMessage::CloseWindow})}));
        runner.runtime().process_now();
        EXPECT_TRUE(runner.runtime().has_exited());
        EXPECT_TRUE(runner.runtime().windows().empty());
        EXPECT_EQ(testing::window_count<windows::main_window::State>(runner.state()), 0U);
    }
    // Checked outside the block, after the runner's destructor has run. A worker that outlived it
    // would make this count higher than the baseline.
    EXPECT_EQ(thread_count(), threads_before);
}

// How the label showing `text` in window `host` reads: its pixels, as the window draws them.
std::optional<tarvex_testing::PictureColours>
label_colours(tarvex_toolkit::runner::WindowHost& host, const std::string& text) {
    // The search covers all descendants of the window, takes the first label whose text matches
    // exactly, and passes over hidden ones, whose pixels would not be in the picture.
    for (QWidget* widget : host.findChildren<QWidget*>()) {
        const auto* label = dynamic_cast<const tarvex_toolkit::controls::TextView*>(widget);
        if (label == nullptr || label->props().content != text || !label->isVisible()) continue;
        // The picture is of the whole window, so the label's own origin has to be turned into
        // window coordinates before the area is cut out.
        const QRect area(label->mapTo(&host, QPoint(0, 0)), label->size());
        return tarvex_testing::picture_colours(host.grab().toImage(), area);
    }
    return std::nullopt;
}

TEST(Application, LabelsReadInALightThemeInEveryWindow) {
    tarvex_testing::TempDir home;
    tarvex_testing::FakeCredentialStore store;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the application reads it.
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
    // Lets Qt deliver its pending layout and paint events, so that the label has its final place
    // and size when it is measured.
    QApplication::processEvents();
    const auto heading = label_colours(*main, "No active sessions");
    ASSERT_TRUE(heading.has_value());
    // Luminance runs from 0 for black to 1 for white. The contrast is checked as well, since a
    // light background with pale text would pass this line alone.
    EXPECT_GT(tarvex_toolkit::element::luminance(heading->background), 0.5)
        << "the main window takes the light palette";
    EXPECT_GE(heading->contrast, 4.5);

    runner.runtime().send(
        AppMessage(message::Window{first[0], boxed(windows::main_window::OpenSettings{})}));
    runner.runtime().process_now();
    const auto both = runner.runtime().windows();
    ASSERT_EQ(both.size(), 2U);
    // The order of the window list is not relied on: of the two ids, the one that is not the main
    // window's is the settings window.
    auto* settings = runner.runtime().window(both[0] == first[0] ? both[1] : both[0]);
    ASSERT_NE(settings, nullptr);
    QApplication::processEvents();
    const auto section = label_colours(*settings, "Preferences");
    ASSERT_TRUE(section.has_value());
    EXPECT_LT(tarvex_toolkit::element::luminance(section->background), 0.1)
        << "the settings window keeps the dark design";
    EXPECT_GE(section->contrast, 4.5);
}

// The first of the runner's windows that is of kind `S`; none when there is none.
template <typename S, typename Runner> std::optional<WindowId> window_of(Runner& runner) {
    // The ids say nothing of a window's kind, so each one is looked up in the application's state.
    for (const WindowId id : runner.runtime().windows()) {
        if (testing::has_window<S>(runner.state(), id)) return id;
    }
    return std::nullopt;
}

// Each shipped theme, picked in the settings window as a player picks it: the settings and the
// automations windows keep the dark default design, whose labels read, while the main window
// takes each palette. TARVEX_PICTURES_DIR, when set, receives the three windows in every theme.
TEST(Application, TheSettingsAndAutomationsWindowsReadInEveryTheme) {
    namespace settings = windows::settings;
    tarvex_testing::TempDir home;
    tarvex_testing::FakeCredentialStore store;
    std::ofstream(home.path() / "settings.json") << R"({"api_base_url": "http://127.0.0.1:9"})";
    tarvex_toolkit::runner::Runner runner(
        application({.credential_store = &store, .home = home.path()}),
        {.worker_threads = 2, .blocking_threads = 1});
    runner.start();
    runner.runtime().process_now();
    const WindowId main = runner.runtime().windows().at(0);
    runner.runtime().send(
        AppMessage(message::Window{main, boxed(windows::main_window::OpenSettings{})}));
    runner.runtime().send(AppMessage(message::OpenWindow{
        windows::automations::Open{.server_name = SharedText("ice"), .session = 0}}));
    runner.runtime().process_now();
    // The main, settings and automations windows.
    ASSERT_EQ(runner.runtime().windows().size(), 3U);
    const std::optional<WindowId> settings_id = window_of<settings::State>(runner);
    const std::optional<WindowId> automations_id = window_of<windows::automations::State>(runner);
    ASSERT_TRUE(settings_id && automations_id);
    // Each message is carried through completely before the next step: the runner updates the
    // state and views, then Qt lays out and paints. Without both, a check could measure the theme
    // before.
    const auto to_settings = [&](settings::Message message) {
        runner.runtime().send(
            AppMessage(message::Window{*settings_id, settings::boxed(std::move(message))}));
        runner.runtime().process_now();
        QApplication::processEvents();
    };
    to_settings(settings::SelectSection{settings::Section::Preferences});

    const char* pictures = std::getenv("TARVEX_PICTURES_DIR");
    for (const std::string_view theme : terminal_themes::theme_names()) {
        SCOPED_TRACE(theme);
        to_settings(
            settings::Preferences{settings::preferences::ThemeSelected{std::string(theme)}});
        // Proves that the choice reached the settings. Otherwise the loop could measure one
        // unchanged look for every theme and still pass.
        ASSERT_EQ(runner.state().settings.theme, theme);
        // The hosts are looked up again for each theme, so no window pointer is kept across an
        // update.
        auto* settings_host = runner.runtime().window(*settings_id);
        auto* automations_host = runner.runtime().window(*automations_id);
        ASSERT_NE(settings_host, nullptr);
        ASSERT_NE(automations_host, nullptr);
        for (const auto& [host, label] :
             {std::pair{settings_host, "Security"}, std::pair{automations_host, "Automations"}}) {
            const auto colours = label_colours(*host, label);
            ASSERT_TRUE(colours.has_value()) << label;
            EXPECT_LT(tarvex_toolkit::element::luminance(colours->background), 0.1) << label;
            EXPECT_GE(colours->contrast, 4.5) << label;
        }
        // The checks above run either way; only the saving of pictures depends on the variable.
        if (pictures == nullptr) continue;
        // The theme is a string_view, which need not end in a null, so its length is passed along.
        // Spaces become underscores: "Solarized Light" gives "Solarized_Light-main.png". The
        // folder has to exist already, because saving does not create it and the expectations
        // below would fail.
        const QString stem =
            QString(pictures) + "/" +
            QString::fromUtf8(theme.data(), static_cast<int>(theme.size())).replace(' ', '_');
        EXPECT_TRUE(settings_host->grab().save(stem + "-settings.png"));
        EXPECT_TRUE(automations_host->grab().save(stem + "-automations.png"));
        EXPECT_TRUE(runner.runtime().window(main)->grab().save(stem + "-main.png"));
    }
    // The appearance is shared by the whole process, so the last theme of the loop would otherwise
    // carry over into later tests.
    looks::publish_appearance_prefs({});
}

} // namespace
} // namespace tarvex_ui::app
