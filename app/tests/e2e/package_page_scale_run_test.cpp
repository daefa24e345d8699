// An installed package's page at a player's scale in the real program on a private X server: a
// README of a megabyte (headings, lists, code blocks, links) and 200 modules, from the package
// registry's stand-in on loopback. The page opens within a bound, its README is read from the
// first heading down by the wheel and a page at a time by Page Down, through the middle to the
// last heading by the scroll bar, the sidebar's search answers each key while the page stays
// where it was, and the module list reaches its last module. Pictures of the top, the middle and
// the end are kept.
#include "account_service/account_service.hpp"
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "package_registry/package_registry.hpp"
#include "script_packages/package_lock.hpp"
#include "testing/http_server.hpp"
#include "testing/matchers.hpp"
#include "testing/mud_server.hpp"
#include "testing/picture_colours.hpp"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

namespace tarvex_app::e2e::package_page_scale_run {
namespace {

namespace fs = std::filesystem;
namespace script_packages = tarvex_records::script_packages;
using Clock = std::chrono::steady_clock;
using tarvex_testing::IsOk;

constexpr std::chrono::seconds kRunLimit{110};
constexpr const char* kHandbook = "tarvex://ann/handbook";
constexpr const char* kWaver = "tarvex://ann/waver";
constexpr const char* kFirstHeading = "Wayfarer's handbook";
constexpr const char* kLastHeading = "The end of the handbook";
constexpr int kModules = 200;
// Longer than any frame of the page, however slow the build: only a hang passes it.
constexpr std::chrono::seconds kAnswerBound{5};
// A jump of the thumb far down measures every README row above the view at once: seconds in a
// sanitized build.
constexpr std::chrono::seconds kJumpBound{30};

// A megabyte of markdown in sections of every block kind the page draws, each numbered.
std::string megabyte_readme(int& sections) {
    std::string text = std::string("# ") + kFirstHeading + "\n\nWhat the handbook's scripts do " +
                       "for you, section by section.\n\n";
    for (sections = 0; text.size() < 1024 * 1024; ++sections) {
        text += fmt::format("## Section {0}\n\nThe package keeps *notes* of every room and sends "
                            "`look` when you arrive; see [the guide](https://guide.example/{0}) "
                            "for section {0}.\n\n- one item of {0}\n- another item of {0}\n\n"
                            "```js\nsend(\"look\"); // section {0}\n```\n\n",
                            sections);
    }
    return text + "## " + kLastHeading + "\n\nSafe travels.\n";
}

std::vector<tarvex_testing::services::RegistryModule> many_modules() {
    std::vector<tarvex_testing::services::RegistryModule> modules{
        {"index.js", "export default 0;\n"}};
    for (int module = 1; module < kModules; ++module) {
        modules.push_back({fmt::format("src/module_{:03}.js", module),
                           fmt::format("export const part = {};\n", module)});
    }
    return modules;
}

// The page's scroll area around `inside`: the nearest one that scrolls.
QAbstractScrollArea* scrolling_area(QWidget* inside) {
    for (QWidget* up = inside != nullptr ? inside->parentWidget() : nullptr; up != nullptr;
         up = up->parentWidget()) {
        auto* area = dynamic_cast<QAbstractScrollArea*>(up);
        if (area != nullptr && area->verticalScrollBar()->maximum() > 0) return area;
    }
    return nullptr;
}

// How many bands of `band` pixels down `area` of `picture` show one colour only: a blank band
// where rows should be.
int blank_bands(const QImage& picture, QRect area, int band) {
    int blank = 0;
    for (int top = area.top(); top + band <= area.bottom(); top += band) {
        const QRect strip(area.left(), top, area.width(), band);
        if (tarvex_testing::picture_colours(picture, strip).contrast < 1.5) ++blank;
    }
    return blank;
}

// The numbers of the README's sections whose headings are in view, top to bottom.
std::vector<int> sections_in_view(const GuiDriver& gui) {
    std::vector<int> shown;
    for (const std::string& text : gui.rich_texts_in_view()) {
        int section = 0;
        if (std::sscanf(text.c_str(), "Section %d", &section) == 1) shown.push_back(section);
    }
    return shown;
}

class PackagePageScaleRunTest : public DesktopRunTest,
                                public ::testing::WithParamInterface<const char*> {
protected:
    PackagePageScaleRunTest() : token_(accounts_.sign_in_elsewhere(kEmail)) {
        accounts_.set_nickname(kEmail, kNickname);
        readme_ = megabyte_readme(sections_);
        registry_.add({.owner = "ann",
                       .name = "handbook",
                       .description = "Notes of every room",
                       .readme = readme_});
        registry_.publish("ann", "handbook", {.version = "1.0.0", .modules = many_modules()});
        registry_.publish("ann", "waver", {.version = "1.0.0"});
    }

    void prepare() {
        ASSERT_NO_FATAL_FAILURE(prepare_home());
        ASSERT_NO_FATAL_FAILURE(
            sign_in_as_before(home_, server_.url(""), token_,
                              {.email = kEmail, .nickname = kNickname, .email_verified = true}));
        ASSERT_NO_FATAL_FAILURE(use_theme(home_, GetParam()));
        ASSERT_NO_FATAL_FAILURE(start_program_tooling());
        ASSERT_THAT(script_packages::package_lock_save(
                        home_, kServer,
                        {{.specifier = kHandbook,
                          .last_resolved_version = "1.0.0",
                          .consented_permissions = script_packages::PackagePermissions{}},
                         {.specifier = kWaver,
                          .last_resolved_version = "1.0.0",
                          .consented_permissions = script_packages::PackagePermissions{}}}),
                    IsOk());
    }

    tarvex_testing::HttpServer server_;
    tarvex_testing::services::PackageRegistry registry_{server_};
    tarvex_testing::services::AccountService accounts_{server_};
    const std::string token_;
    std::string readme_;
    int sections_ = 0;
};

TEST_P(PackagePageScaleRunTest, OpensAMegabyteReadmeScrollsItToItsEndAndAnswersTyping) {
    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare());
    ASSERT_GE(readme_.size(), 1024u * 1024u);
    const fs::path pictures =
        fs::path(TARVEX_ARTIFACTS_DIR) / "package_page_scale_run" / theme_file_name(GetParam());
    boost::asio::io_context io;
    tarvex_testing::MudServer mud(io);
    ASSERT_TRUE(write_test_realm(home_, mud.port()));

    const auto script = [&](GuiDriver& gui) {
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
        ASSERT_TRUE(connect_hero(gui, mud, std::chrono::seconds(60), kServer));
        open_automations(gui);
        QWidget* title = gui.wait_for("automations-header-title");
        ASSERT_NE(title, nullptr) << "the automations window did not open";
        QWidget* window = title->window();
        const auto picture = [&](const std::string& name) {
            gui.settle();
            EXPECT_THAT(gui.save_picture(*window, pictures, name), IsOk());
        };

        // Opened: the page and its README's first rows come within the bound.
        const std::string row = std::string("automations-sidebar-package-") + kHandbook;
        QWidget* handbook = gui.wait_for(row);
        ASSERT_NE(handbook, nullptr) << "the package is not listed";
        const Clock::time_point pressed = Clock::now();
        gui.click(*handbook);
        ASSERT_NE(gui.wait_for("automations-package-readme"), nullptr) << "the README did not show";
        const auto opened = Clock::now() - pressed;
        std::cout << "opened in " << std::chrono::duration<double, std::milli>(opened).count()
                  << " ms\n";
        EXPECT_LT(opened, kAnswerBound) << "the page took too long to open";

        picture("00_opened");
        QAbstractScrollArea* page = nullptr;
        gui.wait_until(
            [&] { return (page = scrolling_area(gui.find("automations-package-readme"))); },
            std::chrono::seconds(10));
        ASSERT_NE(page, nullptr) << "the page does not scroll";
        QScrollBar* bar = page->verticalScrollBar();
        QWidget* rows = page->viewport();
        const QRect in_view(rows->mapTo(window, QPoint(0, 0)), rows->size());
        // Each step of the way leaves no band of the page blank.
        const auto no_blank_band = [&](const char* where) {
            EXPECT_EQ(blank_bands(window->grab().toImage(), in_view, 60), 0)
                << "a blank band " << where;
        };
        const auto wheel_down = [&](int notches) {
            for (int notch = 0; notch < notches; ++notch)
                gui.wheel(*rows, QPoint(4, rows->height() / 2), -1);
        };
        // The README is below the page's head: the wheel brings its first heading into view.
        for (int turn = 0; turn < 40 && !gui.shows_rich_text(kFirstHeading); ++turn)
            wheel_down(1);
        EXPECT_TRUE(gui.shows_rich_text(kFirstHeading)) << "the first heading is not in view";
        picture("01_top");
        no_blank_band("at the top");

        // Down by the wheel: each turn moves the page, and the sections in view follow in
        // order.
        for (int turn = 0; turn < 6; ++turn) {
            SCOPED_TRACE(turn);
            const int before = bar->value();
            const std::vector<int> shown = sections_in_view(gui);
            const Clock::time_point start = Clock::now();
            wheel_down(3);
            EXPECT_LT(Clock::now() - start, kAnswerBound);
            EXPECT_GT(bar->value(), before) << "the wheel did not move the README";
            EXPECT_LT(bar->value() - before, rows->height()) << "the wheel skipped rows";
            const std::vector<int> after = sections_in_view(gui);
            ASSERT_FALSE(after.empty()) << "no section heading in view";
            if (!shown.empty()) {
                EXPECT_GE(after.front(), shown.front());
            }
        }
        picture("02_wheeled_down");
        no_blank_band("after the wheel");

        // Page Down and Page Up, which no widget on the page takes: the page moves by about its
        // viewport's height, and back.
        const int before_paging = bar->value();
        gui.press(*rows, Qt::Key_PageDown);
        gui.wait_until([&] { return bar->value() != before_paging; }, kAnswerBound);
        const int paged = bar->value() - before_paging;
        EXPECT_GT(paged, rows->height() * 9 / 10) << "Page Down moved the page by " << paged;
        EXPECT_LE(paged, rows->height()) << "Page Down skipped rows";
        no_blank_band("after Page Down");
        gui.press(*rows, Qt::Key_PageUp);
        gui.wait_until([&] { return bar->value() != before_paging + paged; }, kAnswerBound);
        EXPECT_EQ(bar->value(), before_paging) << "Page Up did not go back a page";

        // The scroll bar's thumb dragged to the middle shows the middle sections.
        const auto drag_thumb_to = [&](double fraction) {
            QStyleOptionSlider option;
            option.initFrom(bar);
            option.orientation = Qt::Vertical;
            option.minimum = bar->minimum();
            option.maximum = bar->maximum();
            option.sliderPosition = bar->value();
            option.sliderValue = bar->value();
            option.pageStep = bar->pageStep();
            const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                             QStyle::SC_ScrollBarSlider, bar);
            const QPoint from = thumb.center();
            const QPoint to(from.x(), static_cast<int>(bar->height() * fraction));
            // As a player drags: each move of the pointer answered within the bound.
            std::chrono::duration<double, std::milli> slowest{0};
            QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, from);
            constexpr int kSteps = 24;
            for (int step = 1; step <= kSteps; ++step) {
                const Clock::time_point start = Clock::now();
                QTest::mouseMove(bar, from + (to - from) * step / kSteps);
                gui.settle();
                slowest = std::max<std::chrono::duration<double, std::milli>>(slowest,
                                                                              Clock::now() - start);
            }
            QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, to);
            gui.settle();
            std::cout << "slowest move of the thumb to " << fraction << ": " << slowest.count()
                      << " ms\n";
            EXPECT_LT(slowest, kJumpBound);
        };
        drag_thumb_to(0.5);
        picture("03_middle");
        no_blank_band("in the middle");
        const std::vector<int> middle = sections_in_view(gui);
        ASSERT_FALSE(middle.empty()) << "no section heading in the middle";
        EXPECT_GT(middle.front(), sections_ / 4);
        EXPECT_LT(middle.front(), sections_ * 3 / 4);

        // End, and Home back: the README's last heading, then the page's head.
        gui.press(*rows, Qt::Key_End);
        EXPECT_TRUE(gui.wait_until([&] { return gui.shows_rich_text(kLastHeading); }, kJumpBound))
            << "End did not reach the README's end: the bar at " << bar->value() << " of "
            << bar->maximum();
        gui.press(*rows, Qt::Key_Home);
        EXPECT_TRUE(gui.wait_until([&] { return bar->value() == 0; }, kAnswerBound))
            << "Home did not go back to the page's head";

        // To the end: the last heading comes into view, the bar at its end.
        drag_thumb_to(1.0);
        for (int turn = 0; turn < 40 && !gui.shows_rich_text(kLastHeading); ++turn)
            wheel_down(2);
        const std::vector<int> last_sections = sections_in_view(gui);
        EXPECT_TRUE(gui.shows_rich_text(kLastHeading))
            << "the README's end is not reached: the bar at " << bar->value() << " of "
            << bar->maximum();
        EXPECT_FALSE(last_sections.empty()) << "no section heading at the end";
        if (!last_sections.empty()) {
            EXPECT_EQ(last_sections.back(), sections_ - 1) << "the last sections are not in view";
        }
        picture("04_end");
        no_blank_band("at the end");
        const int end = bar->value();

        // The sidebar's search answers each key; the page stays at the README's end.
        QWidget* search = gui.wait_for("automations-sidebar-search");
        ASSERT_NE(search, nullptr);
        gui.click(*search);
        std::chrono::duration<double, std::milli> slowest{0};
        for (const char c : std::string("handbook")) {
            const Clock::time_point start = Clock::now();
            gui.type(*search, QString(QChar(c)));
            slowest =
                std::max<std::chrono::duration<double, std::milli>>(slowest, Clock::now() - start);
        }
        std::cout << "slowest key " << slowest.count() << " ms\n";
        EXPECT_LT(slowest, kAnswerBound);
        EXPECT_NE(gui.wait_for("automations-sidebar-clear"), nullptr)
            << "the search did not answer";
        EXPECT_TRUE(gui.wait_until([&] {
            return gui.find(std::string("automations-sidebar-package-") + kWaver) == nullptr;
        })) << "the search did not filter the sidebar";
        EXPECT_NE(gui.find(row), nullptr) << "the search hid the package it names";
        EXPECT_EQ(bar->value(), end) << "typing moved the page";
        EXPECT_TRUE(gui.shows_rich_text(kLastHeading));
        picture("05_searched");

        // The module list: its last module reachable by the wheel, and its source shown.
        drag_thumb_to(0);
        press_scrolled_into_view(gui, "automations-package-tab-source");
        ASSERT_NE(gui.wait_for("automations-package-module-0"), nullptr) << "no module list";
        const std::string last = fmt::format("automations-package-module-{}", kModules - 1);
        QWidget* first = gui.find("automations-package-module-0");
        QAbstractScrollArea* list = scrolling_area(first);
        ASSERT_NE(list, nullptr) << "the module list does not scroll";
        // The page down till the whole list is in view, then the list down to its end. Whole
        // in view is the list's area inside the page's viewport: a viewport's own visible region
        // leaves out the rows drawn over it, and is empty however much of the list shows.
        const auto list_whole = [&] {
            const QRect placed(list->mapTo(rows, QPoint(0, 0)), list->size());
            return rows->rect().contains(placed);
        };
        for (int turn = 0; turn < 40 && !list_whole(); ++turn)
            wheel_down(1);
        EXPECT_TRUE(list_whole()) << "the module list does not come whole into view";
        for (int turn = 0; turn < 200 && gui.find(last) == nullptr; ++turn)
            gui.wheel(*list->viewport(), list->viewport()->rect().center(), -1);
        ASSERT_NE(gui.find(last), nullptr) << "the last module is not reached";
        press_scrolled_into_view(gui, last.c_str());
        EXPECT_TRUE(gui.wait_until([&] {
            QWidget* source = gui.find("automations-package-source-text");
            auto* text = dynamic_cast<tarvex_toolkit::controls::TextView*>(source);
            return text != nullptr &&
                   text->props().content.find(fmt::format("part = {}", kModules - 1)) !=
                       std::string::npos;
        })) << "the last module's source did not show";
        picture("06_last_module");
        close_main_window(gui);
    };
    expect_clean_end(run_driven_gui(&io, script, kRunLimit), kJoinDeadline);
    tarvex_engine::set_program_tooling(nullptr);
}

// The default theme, one dark and one light: the package pages keep one design in every theme.
INSTANTIATE_TEST_SUITE_P(Themes, PackagePageScaleRunTest,
                         ::testing::Values("Tarvex", "Dracula", "Solarized Light"),
                         [](const auto& info) { return theme_file_name(info.param); });

} // namespace
} // namespace tarvex_app::e2e::package_page_scale_run
