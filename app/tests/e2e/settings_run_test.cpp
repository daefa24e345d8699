// The settings window in the real program on a private X server at its opening size: the
// Preferences page fills the window beside the sidebar and scrolls as a whole to its last
// checkbox, which a click then toggles and the saved settings keep.
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "settings/settings.hpp"
#include "testing/matchers.hpp"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <chrono>

namespace tarvex_app::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kRunLimit{120};

class SettingsRunTest : public DesktopRunTest {};

TEST_F(SettingsRunTest, PreferencesFillsTheWindowAndScrollsToItsLastCheckbox) {
    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare_home());
    ASSERT_NO_FATAL_FAILURE(start_program_tooling());
    const fs::path pictures = fs::path(TARVEX_ARTIFACTS_DIR) / "settings_run";

    const auto script = [&](GuiDriver& gui) {
        QWidget* window = open_settings_window(gui, "section-Preferences");
        ASSERT_NE(window, nullptr) << "the settings window did not open";
        EXPECT_EQ(window->size(), QSize(1024, 768));
        press_button(gui, "section-Preferences");
        QWidget* last = gui.wait_for("settings-preferences-auto-update");
        ASSERT_NE(last, nullptr) << "no update check checkbox";
        auto* page = dynamic_cast<QAbstractScrollArea*>(gui.wait_for("settings-page"));
        ASSERT_NE(page, nullptr) << "no scrolling page";
        // The page takes the window's height below and beside the sidebar, not the sidebar's.
        EXPECT_GE(page->height(), window->height() - 2);
        EXPECT_GE(page->width(), window->width() - 200);
        EXPECT_THAT(gui.save_picture(*window, pictures, "01_preferences_top"),
                    tarvex_testing::IsOk());

        // The wheel over the page's text, as a player scrolls, until the last checkbox shows.
        const auto in_view = [&] { return last->visibleRegion().contains(last->rect().center()); };
        EXPECT_FALSE(in_view()) << "the page fits the window: nothing to scroll";
        for (int turn = 0; turn < 60 && !in_view(); ++turn) {
            gui.wheel(*page->viewport(), page->viewport()->rect().center(), -1);
        }
        ASSERT_TRUE(in_view()) << "scrolled to " << page->verticalScrollBar()->value() << " of "
                               << page->verticalScrollBar()->maximum();
        EXPECT_THAT(gui.save_picture(*window, pictures, "02_preferences_last_checkbox"),
                    tarvex_testing::IsOk());
        gui.click(*last);
        EXPECT_TRUE(gui.wait_until([&] {
            return !tarvex_records::settings::settings_load(home_).auto_check_for_updates;
        })) << "the click did not reach the saved settings";

        for (const char* section :
             {"section-Account", "section-Security", "section-Friends", "section-Licenses"}) {
            press_button(gui, section);
            gui.settle();
            EXPECT_THAT(gui.save_picture(*window, pictures, std::string("03_") + (section + 8)),
                        tarvex_testing::IsOk());
        }
        // The window manager's close, then the main window's own button.
        const std::size_t before = gui.windows().size();
        window->close();
        EXPECT_TRUE(gui.wait_until([&] { return gui.windows().size() < before; }))
            << "the settings window did not close";
        close_main_window(gui);
    };
    expect_clean_end(run_driven_gui(nullptr, script, kRunLimit), kJoinDeadline);
}

} // namespace
} // namespace tarvex_app::e2e
