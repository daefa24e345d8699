// A megabyte line of coloured text in the real program on a private X server, from the scripted
// game server: one 1 MiB line whose colour changes every word of seven characters, then a short
// line. The short line shows after it within a bound; Page Up and the wheel go back through the
// long row a display row at a time; a selection across part of it copies its words in order
// without their colour codes; the scroll bar's thumb reaches its start, its middle and back. The
// pictures of the row's end, start and middle are kept, in the default, a dark and a light theme.
#include "canvas/canvas_widget.hpp"
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "session/connection/limits.hpp"
#include "testing/matchers.hpp"
#include "testing/mud_server.hpp"
#include "widgets/split_terminal_pane/split_terminal_pane.hpp"

#include <QColor>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <array>
#include <chrono>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace tarvex_app::e2e::long_coloured_line_run {
namespace {

namespace fs = std::filesystem;
namespace split_terminal_pane = tarvex_ui::widgets::split_terminal_pane;
using Clock = std::chrono::steady_clock;
using tarvex_testing::IsOk;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::chrono::seconds kRunLimit{110};
// Longer than the line takes however slow the build: only a hang or a lost line passes it.
constexpr std::chrono::seconds kArrivalBound{30};
constexpr std::chrono::seconds kStepBound{5};
constexpr std::size_t kWordBytes = 7;
// Words of "%06d " up to the line's most text, in six colours and a bold one in turn.
constexpr std::size_t kWords = tarvex_core::session::connection::kMaxLineBytes / kWordBytes - 1;
constexpr const char* kBefore = "before the coloured line";
constexpr const char* kAfter = "after the coloured line";

std::string coloured_line() {
    std::string line;
    line.reserve(kWords * (kWordBytes + 7));
    for (std::size_t word = 1; word <= kWords; ++word) {
        const std::size_t colour = word % 7;
        line += colour == 6 ? "\x1b[1;37m" : fmt::format("\x1b[0;3{}m", colour + 1);
        line += fmt::format("{:06} ", word);
    }
    return line + "\x1b[0m";
}

// The word numbers in `text`, in order.
std::vector<std::size_t> words_in(const std::string& text) {
    static const std::regex word("\\b[0-9]{6}\\b");
    std::vector<std::size_t> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word);
         it != std::sregex_iterator(); ++it) {
        found.push_back(std::stoul(it->str()));
    }
    return found;
}

// Whether `numbers` run one after another with none left out.
bool consecutive(const std::vector<std::size_t>& numbers) {
    for (std::size_t at = 1; at < numbers.size(); ++at) {
        if (numbers[at] != numbers[at - 1] + 1) return false;
    }
    return true;
}

// How many of the twelve 30-degree hue bands `picture` shows clear colours in, each in enough
// pixels to be text: the six colours sent are six bands in every theme's palette.
int hue_bands(const QImage& picture) {
    constexpr int kBands = 12;
    constexpr int kMinimumPixels = 30;
    std::array<int, kBands> counts{};
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y).toHsv();
            if (pixel.hsvSaturationF() < 0.35F || pixel.valueF() < 0.3F) continue;
            ++counts[static_cast<std::size_t>(pixel.hsvHue() / 30 % kBands)];
        }
    }
    return static_cast<int>(
        std::ranges::count_if(counts, [](int count) { return count >= kMinimumPixels; }));
}

class LongColouredLineRunTest : public DesktopRunTest,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(LongColouredLineRunTest, ShowsTheLineAfterItScrollsThroughItAndCopiesPartOfIt) {
    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare_home());
    ASSERT_NO_FATAL_FAILURE(use_theme(home_, GetParam()));
    const fs::path pictures =
        fs::path(TARVEX_ARTIFACTS_DIR) / "long_coloured_line_run" / theme_file_name(GetParam());
    boost::asio::io_context io;
    tarvex_testing::MudServer mud(io);
    ASSERT_TRUE(write_test_realm(home_, mud.port()));
    const std::string line = coloured_line();

    const auto script = [&](GuiDriver& gui) {
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
        QWidget& window = *gui.windows().front();
        ASSERT_TRUE(connect_hero(gui, mud));
        const auto picture = [&](const std::string& name) {
            EXPECT_THAT(gui.save_picture(window, pictures, name), IsOk());
        };
        SessionWidgets session;
        ASSERT_NO_FATAL_FAILURE(wait_for_session_widgets(gui, session));
        QWidget* input = session.input;
        tarvex_toolkit::canvas::CanvasWidget* canvas = session.canvas;
        const QRect area = canvas->rect();
        const QRect inside = area.adjusted(3, 3, -20, -3);
        const auto live_text = [&] {
            return select_and_copy(gui, *canvas, inside.bottomRight(), inside.topLeft());
        };

        // The short line after the long one shows, and with it the long row's last words.
        mud.send_line(kBefore);
        const Clock::time_point sent = Clock::now();
        mud.send_line(line);
        mud.send_line(kAfter);
        std::string shown;
        ASSERT_TRUE(gui.wait_until(
            [&] {
                shown = live_text();
                return shown.find(kAfter) != std::string::npos;
            },
            std::chrono::seconds(60)))
            << "the line after the long one did not show";
        const auto arrived = Clock::now() - sent;
        std::cout << "the short line showed after "
                  << std::chrono::duration<double, std::milli>(arrived).count() << " ms\n";
        EXPECT_LT(arrived, kArrivalBound);
        EXPECT_THAT(shown, HasSubstr(fmt::format("{:06}", kWords)));
        EXPECT_THAT(shown, Not(HasSubstr("\x1b")));
        EXPECT_TRUE(consecutive(words_in(shown))) << shown;
        gui.hover(*canvas, {area.right() - 40, area.top() + 5});
        picture("01_arrived");

        const auto split_state = [&]() -> const split_terminal_pane::SplitState& {
            return *std::any_cast<const split_terminal_pane::SplitPaneCell&>(canvas->state()).state;
        };
        const auto scrollback_area = [&] {
            const auto& bounds = split_state().scrollback_bounds;
            return QRect(static_cast<int>(bounds.x), static_cast<int>(bounds.y),
                         static_cast<int>(bounds.width), static_cast<int>(bounds.height))
                .adjusted(3, 3, -20, -3);
        };
        // The words the scrollback view shows, copied with a selection across it.
        const auto scrollback_words = [&] {
            const QRect view = scrollback_area();
            return words_in(select_and_copy(gui, *canvas, view.bottomRight(), view.topLeft()));
        };
        const auto colours_shown = [&](const char* where) {
            const QImage view = canvas->grab().toImage().copy(scrollback_area());
            EXPECT_GE(hue_bands(view), 5) << "the six colours do not show " << where;
        };

        // Page Up and the wheel go back through the long row: each step moves back at least
        // one display row and keeps one row of the view before.
        const auto view_rows = [&] {
            const auto& back = split_state().scrollback;
            return static_cast<std::uint64_t>(split_state().scrollback_bounds.height /
                                              back.rows.front().line_height);
        };
        gui.press(*input, Qt::Key_PageUp);
        ASSERT_TRUE(split_state().split) << "Page Up did not scroll back";
        ASSERT_FALSE(split_state().scrollback.rows.empty());
        const auto long_row = static_cast<std::uint64_t>(split_state().anchor);
        std::uint64_t previous = split_state().anchor_lines_below;
        std::vector<std::size_t> words = scrollback_words();
        ASSERT_FALSE(words.empty()) << "the scrolled view shows no words";
        // A page back from the row's end, which the live strip below still shows.
        EXPECT_GT(words.back(), kWords * 99 / 100) << "the first Page Up left the row's end";
        EXPECT_LT(words.back(), kWords) << "the first Page Up did not move back";
        const auto step_back = [&](const char* what, int step) {
            const auto& state = split_state();
            ASSERT_TRUE(state.split) << what << " " << step;
            EXPECT_EQ(static_cast<std::uint64_t>(state.anchor), long_row) << what << " " << step;
            EXPECT_GT(state.anchor_lines_below, previous) << what << " " << step;
            EXPECT_LT(state.anchor_lines_below - previous, view_rows()) << what << " " << step;
            previous = state.anchor_lines_below;
        };
        for (int page = 1; page < 4; ++page) {
            const Clock::time_point start = Clock::now();
            gui.press(*input, Qt::Key_PageUp);
            EXPECT_LT(Clock::now() - start, kStepBound);
            ASSERT_NO_FATAL_FAILURE(step_back("page", page));
        }
        for (int notch = 0; notch < 4; ++notch) {
            gui.wheel(*canvas, scrollback_area().center(), 1);
            ASSERT_NO_FATAL_FAILURE(step_back("notch", notch));
        }
        picture("02_end_scrolled_back");
        colours_shown("near the row's end");

        // A selection across part of the view copies its words in order, without colour codes.
        const QRect view = scrollback_area();
        const std::string part =
            select_and_copy(gui, *canvas, {view.center().x(), view.bottom() - 4},
                            {view.left() + 40, view.top() + 30});
        words = words_in(part);
        EXPECT_GT(words.size(), 20u) << part;
        EXPECT_TRUE(consecutive(words)) << part;
        EXPECT_THAT(part, Not(HasSubstr("\x1b")));
        EXPECT_THAT(part, Not(HasSubstr("[3")));
        picture("03_part_selected");

        // The thumb to the top of the track: the row's start shows under the line before it.
        const auto thumb_middle = [&] {
            const tarvex_toolkit::element::Rectangle& thumb = split_state().scrollbar.thumb;
            return QPoint(area.right() - 6, static_cast<int>(thumb.y + thumb.height / 2));
        };
        Clock::time_point start = Clock::now();
        gui.drag(*canvas, thumb_middle(), {area.right() - 6, area.top() - 40});
        EXPECT_LT(Clock::now() - start, kStepBound);
        ASSERT_TRUE(split_state().split);
        picture("04_start");
        const QRect top = scrollback_area();
        const std::string start_text =
            select_and_copy(gui, *canvas, top.bottomRight(), top.topLeft());
        EXPECT_THAT(start_text, HasSubstr(kBefore));
        EXPECT_THAT(start_text, HasSubstr("000001 000002 000003"));
        colours_shown("at the row's start");

        // The thumb to the middle of the track: the row's middle words.
        start = Clock::now();
        gui.drag(*canvas, thumb_middle(), {area.right() - 6, area.center().y()});
        EXPECT_LT(Clock::now() - start, kStepBound);
        ASSERT_TRUE(split_state().split);
        picture("05_middle");
        words = scrollback_words();
        ASSERT_FALSE(words.empty()) << "the middle shows no words";
        EXPECT_TRUE(consecutive(words));
        EXPECT_GT(words.front(), kWords / 5);
        EXPECT_LT(words.back(), kWords * 4 / 5);
        colours_shown("in the row's middle");

        // Back to the bottom: one live view again, the short line at its foot.
        gui.drag(*canvas, thumb_middle(), {area.right() - 6, area.bottom() + 40});
        EXPECT_FALSE(split_state().split);
        EXPECT_THAT(live_text(), HasSubstr(kAfter));
        picture("06_back_live");
        close_main_window(gui);
    };
    expect_clean_end(run_driven_gui(&io, script, kRunLimit), kJoinDeadline);
}

// The default theme, one dark and one light: the colours are the theme's own.
INSTANTIATE_TEST_SUITE_P(Themes, LongColouredLineRunTest,
                         ::testing::Values("Tarvex", "Dracula", "Solarized Light"),
                         [](const auto& info) { return theme_file_name(info.param); });

} // namespace
} // namespace tarvex_app::e2e::long_coloured_line_run
