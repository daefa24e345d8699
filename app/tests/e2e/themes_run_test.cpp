// The program's windows in the real program on a private X server at its opening size, with a
// session on the scripted game server: the theme is picked in the settings window's pick list,
// theme after theme, and every window is pictured in each, its popup list open once. A main
// window's label and the settings window's pick list read in every one of them.
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "testing/matchers.hpp"
#include "testing/mud_server.hpp"
#include "testing/picture_colours.hpp"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace tarvex_app::e2e {
namespace {

namespace fs = std::filesystem;
using tarvex_testing::IsOk;

constexpr std::chrono::seconds kThemesRunLimit{300};
constexpr std::string_view kThemesAliases = R"json({
  "heal": {"pattern": "^heal$", "script": "cast heal"},
  "loot": {"pattern": "^loot$", "script": "get all corpse"}
})json";

// The default, one dark theme and every shipped light one.
constexpr const char* kThemes[] = {"Tarvex",          "Dracula",        "Solarized Light",
                                   "Gruvbox Light",   "Rosé Pine Dawn", "Catppuccin Latte",
                                   "Tokyo Night Day", "Modus Operandi", "Tomorrow"};

std::string theme_file_name(std::string_view theme) {
    std::string name;
    for (const char c : theme) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (c == ' ') {
            name += '_';
        }
    }
    return name;
}

// Opens the pick list `list` with a click, as a player does; its popup once shown.
QWidget* open_pick_popup(GuiDriver& gui, QComboBox& list) {
    QAbstractItemView* rows = list.view();
    // A click right after a theme change is now and then lost (the list never opens): click
    // again, as a player would, and fail only when three clicks open nothing.
    constexpr int kClicks = 3;
    for (int click = 0; click < kClicks; ++click) {
        gui.click(list);
        if (gui.wait_until([&] { return rows->isVisible(); }, std::chrono::seconds(5))) {
            return rows->window();
        }
    }
    return nullptr;
}

// Picks `option` in the open popup of `list` with a click on its row.
void click_pick_option(GuiDriver& gui, QComboBox& list, const QString& option) {
    const int index = list.findText(option);
    ASSERT_GE(index, 0) << "no option " << option.toStdString();
    QAbstractItemView* rows = list.view();
    rows->scrollTo(list.model()->index(index, 0));
    gui.settle();
    const QRect row = rows->visualRect(list.model()->index(index, 0));
    gui.click(*rows->viewport(), row.center());
}

// How the widget `inside` window `window` reads, by the window's pixels.
tarvex_testing::PictureColours pixels_of(QWidget& window, QWidget& inside) {
    const QRect area(inside.mapTo(&window, QPoint(0, 0)), inside.size());
    return tarvex_testing::picture_colours(window.grab().toImage(), area);
}

class ThemesRunTest : public DesktopRunTest {};

TEST_F(ThemesRunTest, EveryWindowReadsInTheDefaultADarkAndEveryLightTheme) {
    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare_home());
    ASSERT_NO_FATAL_FAILURE(start_program_tooling());
    const fs::path pictures = fs::path(TARVEX_ARTIFACTS_DIR) / "themes_run";
    boost::asio::io_context io;
    tarvex_testing::MudServer mud(io);
    ASSERT_TRUE(write_test_realm(home_, mud.port()));
    write_text(home_ / "testrealm" / "aliases" / "aliases.json", kThemesAliases);

    const auto script = [&](GuiDriver& gui) {
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
        QWidget* main = gui.windows().front();
        EXPECT_EQ(main->size(), QSize(1024, 768));
        ASSERT_TRUE(connect_hero(gui, mud));

        QWidget* settings = open_settings_window(gui, "section-Preferences");
        ASSERT_NE(settings, nullptr) << "the settings window did not open";
        press_button(gui, "section-Preferences");
        auto* themes = dynamic_cast<QComboBox*>(gui.wait_for("settings-preferences-theme"));
        ASSERT_NE(themes, nullptr) << "no theme pick list";
        auto* page = dynamic_cast<QAbstractScrollArea*>(gui.wait_for("settings-page"));
        ASSERT_NE(page, nullptr);
        const auto in_view = [&] {
            return themes->visibleRegion().contains(themes->rect().center());
        };
        for (int turn = 0; turn < 40 && !in_view(); ++turn) {
            gui.wheel(*page->viewport(), page->viewport()->rect().center(), -1);
        }
        ASSERT_TRUE(in_view()) << "the theme pick list never scrolled into view";

        std::vector<WindowHost*> before = gui.windows();
        gui.settle();
        if (gui.find("toolbar-automations") == nullptr) press_button(gui, "title-menu");
        press_button(gui, "toolbar-automations");
        QWidget* automations = window_opened_since(gui, before);
        ASSERT_NE(automations, nullptr) << "the automations window did not open";
        before = gui.windows();
        QWidget* map_editor = open_map_editor(gui);
        ASSERT_NE(map_editor, nullptr) << "the map editor did not open";

        for (const char* theme : kThemes) {
            SCOPED_TRACE(theme);
            QWidget* popup = open_pick_popup(gui, *themes);
            ASSERT_NE(popup, nullptr) << "the theme list did not open";
            ASSERT_NO_FATAL_FAILURE(click_pick_option(gui, *themes, QString::fromUtf8(theme)));
            ASSERT_TRUE(gui.wait_until([&] {
                return themes->currentText() == QString::fromUtf8(theme);
            })) << "the pick did not reach the settings";
            gui.settle();
            const std::string name = theme_file_name(theme);
            for (const auto& [window, kind] :
                 {std::pair{main, "main"}, std::pair{settings, "settings"},
                  std::pair{automations, "automations"}, std::pair{map_editor, "map_editor"}}) {
                EXPECT_THAT(gui.save_picture(*window, pictures, name + "_" + kind), IsOk());
            }
            EXPECT_GE(pixels_of(*settings, *themes).contrast, 4.5) << "the theme pick list";
            if (QWidget* label = gui.find_text("testrealm")) {
                if (label->window() == main) {
                    EXPECT_GE(pixels_of(*main, *label).contrast, 4.5) << "the session's title";
                }
            }
            popup = open_pick_popup(gui, *themes);
            ASSERT_NE(popup, nullptr);
            EXPECT_THAT(gui.save_picture(*popup, pictures, name + "_theme_list"), IsOk());
            const auto rows = tarvex_testing::picture_colours(popup->grab().toImage(),
                                                              popup->rect().adjusted(2, 2, -2, -2));
            EXPECT_GE(rows.contrast, 4.5) << "the theme list's rows";
            themes->hidePopup();
            gui.settle();
        }
        for (QWidget* window : {map_editor, automations, settings}) {
            const std::size_t open = gui.windows().size();
            window->close();
            EXPECT_TRUE(gui.wait_until([&] { return gui.windows().size() < open; }));
        }
        close_main_window(gui);
    };
    expect_clean_end(run_driven_gui(&io, script, kThemesRunLimit), kJoinDeadline);
    tarvex_engine::set_program_tooling(nullptr);
}

} // namespace
} // namespace tarvex_app::e2e
