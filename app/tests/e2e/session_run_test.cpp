// A player's first session, driven through the real windows on a private X server against the
// scripted game server: make a server and a profile in the connect dialog, connect, play,
// scroll back, copy, close.
#include "automations/aliases.hpp"
#include "automations/triggers.hpp"
#include "canvas/canvas_widget.hpp"
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "entry/gui.hpp"
#include "entry/run.hpp"
#include "session/connection/limits.hpp"
#include "testing/matchers.hpp"
#include "testing/mud_server.hpp"
#include "testing/run_until.hpp"
#include "testing/thread_names.hpp"
#include "widgets/split_terminal_pane/split_terminal_pane.hpp"

#include <QColor>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace tarvex_app::e2e {
namespace {

namespace fs = std::filesystem;
namespace split_terminal_pane = tarvex_ui::widgets::split_terminal_pane;
using tarvex_testing::IsOk;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

constexpr std::chrono::seconds kSessionRunLimit{300};
constexpr int kScrollbackLines = 120;
/// What the VT processor cuts a line without an end at.
constexpr std::size_t kLongLineBytes = 1024 * 1024;
constexpr char kPassword[] = "sesame-7f3q";

// The files below `folder` whose bytes contain `secret`.
std::vector<fs::path> files_holding(const fs::path& folder, const std::string& secret) {
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), {}};
        if (bytes.find(secret) != std::string::npos) found.push_back(entry.path());
    }
    return found;
}

// Whether `picture` has pixels of a clear colour with a hue in [from, to) degrees: text drawn
// in that colour, not the grey and white of plain text.
bool has_hue(const QImage& picture, int from, int to) {
    constexpr int kMinimumPixels = 8;
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y).toHsv();
            if (pixel.hsvSaturationF() < 0.45F || pixel.valueF() < 0.35F) continue;
            const int hue = pixel.hsvHue();
            if (hue >= from && hue < to && ++count >= kMinimumPixels) return true;
        }
    }
    return false;
}

class SessionRunTest : public DesktopRunTest {};

TEST_F(SessionRunTest, ConnectsThroughTheDialogPlaysScrollsBackCopiesAndCloses) {
    const ScopedEnvironment environment = desktop_environment();
    ASSERT_NO_FATAL_FAILURE(prepare_home());
    entry::name_main_thread();
    const fs::path& home = home_;
    const fs::path pictures = fs::path(TARVEX_ARTIFACTS_DIR) / "session_run";

    boost::asio::io_context io;
    tarvex_testing::MudServer mud(io);
    const QString port = QString::number(mud.port());

    const auto script = [&](GuiDriver& gui) {
        ASSERT_TRUE(gui.wait_until([&] { return gui.windows().size() == 1; }));
        QWidget& window = *gui.windows().front();
        const auto picture = [&](const std::string& name) {
            EXPECT_THAT(gui.save_picture(window, pictures, name), IsOk());
        };

        // A server and a profile with an auto-login password, through the connect dialog.
        if (gui.find("connect-card") == nullptr) press_button(gui, "empty-connect");
        press_button(gui, "connect-add-first-server");
        fill(gui, "connect-server-name", "testrealm");
        fill(gui, "connect-server-host", "127.0.0.1");
        fill(gui, "connect-server-port", port);
        picture("01_server_form");
        press_button(gui, "connect-server-submit");
        ASSERT_NE(gui.wait_for("connect-server-row-testrealm"), nullptr);

        if (gui.find("connect-profile-name") == nullptr) press_button(gui, "connect-new-profile");
        fill(gui, "connect-profile-name", "hero");
        // The password field comes with the placeholder in the auto-login text.
        fill(gui, "connect-profile-send-on-connect", "connect hero $PASSWORD");
        fill(gui, "connect-profile-password", kPassword);
        EXPECT_TRUE(gui.wait_until([&] {
            return gui.shows_text("the OS keychain is unavailable");
        })) << "the dialog does not say where the password goes";
        picture("02_profile_form");
        press_button(gui, "connect-profile-submit");
        ASSERT_NE(gui.wait_for("connect-profile-connect-hero"), nullptr)
            << "the profile was not listed";
        EXPECT_THAT(files_holding(home, kPassword), ::testing::IsEmpty())
            << "the password is stored in the clear";

        // The automations the session loads when it starts.
        using namespace tarvex_records::automations;
        ASSERT_THAT(save_server_aliases(
                        home, "testrealm",
                        {{"west", AliasDefinition{.pattern = "^gw$", .script = "go west"}}}),
                    IsOk());
        ASSERT_THAT(
            save_server_triggers(
                home, "testrealm",
                {{"gate",
                  TriggerDefinition{.patterns = std::vector<std::string>{"^The gate creaks open"},
                                    .script = "enter gate"}}}),
            IsOk());

        // Found afresh: the list is rebuilt as the profile's details load, and a widget kept
        // from before may by now show another element.
        gui.settle();
        press_button(gui, "connect-profile-connect-hero");
        gui.wait_until([&] { return mud.has_client(); });
        picture("03_connecting");
        ASSERT_TRUE(gui.wait_until([&] {
            return received(mud, std::string("connect hero ") + kPassword);
        })) << "the auto-login did not arrive; connected: "
            << mud.has_client() << ", received: " << ::testing::PrintToString(mud.lines());

        mud.send_line("\x1b[1;33mWelcome\x1b[0m to the \x1b[32mtest realm\x1b[0m.");
        mud.send_line("Read \x1b]8;;https://example.org/rules\x1b\\the rules\x1b]8;;\x1b\\ first.");
        mud.send_prompt("\x1b[36mHP 100>\x1b[0m ");
        ASSERT_TRUE(gui.wait_until([&] { return mud.script_done(); }));

        SessionWidgets session;
        ASSERT_NO_FATAL_FAILURE(wait_for_session_widgets(gui, session));
        QWidget* input = session.input;
        tarvex_toolkit::canvas::CanvasWidget* canvas = session.canvas;

        // `ps` and `top` tell the session's threads apart, and none of them is "main".
        const std::vector<std::string> threads = tarvex_testing::system_thread_names(::getpid());
        EXPECT_THAT(threads, Contains(MatchesRegex("session-[0-9]+")));
        EXPECT_THAT(threads, Contains(MatchesRegex("session-log-[0-9]+")));
        EXPECT_THAT(threads, Contains("gui-worker"));
        EXPECT_THAT(threads, Not(Contains("main")));

        // A typed command goes to the server; its reply shows.
        gui.click(*input);
        gui.type(*input, "look");
        gui.press(*input, Qt::Key_Return);
        ASSERT_TRUE(gui.wait_until([&] { return received(mud, "look"); }));
        mud.send_line("You see a \x1b[31mred\x1b[0m gate.");
        ASSERT_TRUE(gui.wait_until([&] { return mud.script_done(); }));

        // The alias sends its body instead of what was typed; the trigger answers a line.
        gui.press(*input, Qt::Key_A, Qt::ControlModifier);
        gui.type(*input, "gw");
        gui.press(*input, Qt::Key_Return);
        ASSERT_TRUE(gui.wait_until([&] { return received(mud, "go west"); }))
            << "the alias did not send its body";
        EXPECT_FALSE(received(mud, "gw"));
        mud.send_line("The gate creaks open.");
        ASSERT_TRUE(gui.wait_until([&] { return received(mud, "enter gate"); }))
            << "the trigger did not fire";

        // A question without a prompt mark, answered, and a reply that starts with a line end:
        // the question shows once, with the answer on its row.
        const QRect rows = canvas->rect().adjusted(3, 3, -20, -3);
        const auto shown_rows = [&] {
            return select_and_copy(gui, *canvas, rows.bottomRight(), rows.topLeft());
        };
        mud.send("What is your sex (M/F)? ");
        ASSERT_TRUE(gui.wait_until([&] {
            return shown_rows().find("What is your sex (M/F)? ") != std::string::npos;
        })) << "the question is not shown";
        // Read for a while, as a player does: without a prompt mark, the game's silence makes
        // the question a prompt that takes the answer on its row.
        const auto read = std::chrono::steady_clock::now() +
                          2 * tarvex_core::session::connection::kPromptQuietGap;
        gui.wait_until([&] { return std::chrono::steady_clock::now() >= read; });
        gui.press(*input, Qt::Key_A, Qt::ControlModifier);
        gui.type(*input, "m");
        gui.press(*input, Qt::Key_Return);
        ASSERT_TRUE(gui.wait_until([&] { return received(mud, "m"); }));
        mud.send("\r\nYou are male.\r\n");
        std::string answered;
        ASSERT_TRUE(gui.wait_until([&] {
            answered = shown_rows();
            return answered.find("You are male.") != std::string::npos;
        })) << "the reply is not shown";
        EXPECT_THAT(answered, HasSubstr("What is your sex (M/F)? m\n\nYou are male."));
        EXPECT_EQ(answered.find("What is your sex"), answered.rfind("What is your sex"))
            << "the question shows twice:\n"
            << answered;

        // Colours: each SGR colour sent is drawn in its own hue.
        gui.wait_until([&] { return mud.script_done(); });
        gui.settle();
        picture("04_connected");
        const QImage shown = canvas->grab().toImage();
        EXPECT_TRUE(has_hue(shown, 35, 70)) << "no yellow text";
        EXPECT_TRUE(has_hue(shown, 80, 160)) << "no green text";
        EXPECT_TRUE(has_hue(shown, 165, 200)) << "no cyan text";
        EXPECT_TRUE(has_hue(shown, 345, 360) || has_hue(shown, 0, 15)) << "no red text";

        // The link: the pointer turns into a hand over it and only there.
        bool over_link = false;
        bool over_text = false;
        const QRect area = canvas->rect();
        for (int y = area.bottom() - 2; y > area.bottom() - 200 && !over_link; y -= 5) {
            for (int x = 2; x < std::min(area.width(), 420) && !over_link; x += 7) {
                gui.hover(*canvas, {x, y});
                over_link = canvas->cursor().shape() == Qt::PointingHandCursor;
                over_text = over_text || canvas->cursor().shape() == Qt::IBeamCursor;
            }
        }
        EXPECT_TRUE(over_link) << "no link under the pointer anywhere";
        EXPECT_TRUE(over_text);

        // All the text so far, copied from the live view; the input line keeps the last
        // command selected, and the pane's copy must win over it.
        const QRect inside = area.adjusted(3, 3, -20, -3);
        std::string copied = select_and_copy(gui, *canvas, inside.bottomRight(), inside.topLeft());
        EXPECT_THAT(copied, HasSubstr("Welcome to the test realm."));
        EXPECT_THAT(copied, HasSubstr("Read the rules first."));
        EXPECT_THAT(copied, HasSubstr("HP 100>"));
        EXPECT_THAT(copied, HasSubstr("look"));
        EXPECT_THAT(copied, HasSubstr("You see a red gate."));
        EXPECT_THAT(copied, HasSubstr("The gate creaks open."));
        EXPECT_THAT(copied, Not(HasSubstr("\x1b")));

        // Every row still fits the pane: wheel notches and Page Up leave it one live view,
        // the picture unchanged (a split would show rows in both views).
        gui.hover(*canvas, {area.right() - 30, area.top() + 5});
        const QImage short_before = canvas->grab().toImage();
        gui.wheel(*canvas, inside.center(), 2);
        gui.press(*input, Qt::Key_PageUp);
        picture("05_short_buffer_scrolled");
        EXPECT_EQ(canvas->grab().toImage(), short_before) << "a buffer that fits the pane split";

        for (int line = 1; line <= kScrollbackLines; ++line) {
            mud.send_line("scroll line " + std::to_string(line));
        }
        ASSERT_TRUE(gui.wait_until([&] { return mud.script_done(); }));
        const std::string last = "scroll line " + std::to_string(kScrollbackLines);
        ASSERT_TRUE(gui.wait_until([&] {
            return select_and_copy(gui, *canvas, inside.bottomRight(), inside.topLeft())
                       .find(last) != std::string::npos;
        })) << "the newest line is not shown";

        // Scrolled back to the top with the wheel, the pane splits: the old lines above, frozen,
        // and the newest ones in the live strip below.
        gui.wheel(*canvas, inside.center(), kScrollbackLines);
        picture("06_scrolled_back");
        const int strip_top = area.height() - 200;
        ASSERT_GT(strip_top, 40) << "the pane is too small to split";
        copied = select_and_copy(gui, *canvas, {inside.right(), strip_top - 4}, inside.topLeft());
        EXPECT_THAT(copied, HasSubstr("The gate creaks open."));
        EXPECT_THAT(copied, Not(HasSubstr(last)));
        copied =
            select_and_copy(gui, *canvas, inside.bottomRight(), {inside.left(), strip_top + 4});
        EXPECT_THAT(copied, HasSubstr(last));

        // Back at the bottom the pane is one live view again.
        gui.wheel(*canvas, inside.center(), -2 * kScrollbackLines);
        copied = select_and_copy(gui, *canvas, {inside.right(), strip_top - 4}, inside.topLeft());
        EXPECT_THAT(copied, Not(HasSubstr("The gate creaks open.")));
        picture("07_back_at_bottom");

        // A link whose URL is 1 MiB, far over the 64 KiB a string may hold: the string is
        // dropped whole, and only the text after its end shows.
        mud.send_line("\x1b]8;;https://example.org/" + std::string(kLongLineBytes, 'c') +
                      "\x1b\\long link\x1b]8;;\x1b\\ ends here.");
        mud.send_line("After the long link.");
        ASSERT_TRUE(gui.wait_until([&] { return mud.script_done(); }));
        std::string after_link;
        ASSERT_TRUE(gui.wait_until([&] {
            after_link = select_and_copy(gui, *canvas, inside.bottomRight(), inside.topLeft());
            return after_link.find("After the long link.") != std::string::npos;
        })) << "the line after the long link is not shown";
        EXPECT_THAT(after_link, HasSubstr("long link ends here.\nAfter the long link."));
        EXPECT_THAT(after_link, Not(HasSubstr(std::string(64, 'c'))));
        picture("07b_long_link_dropped");

        // A line of 1 MiB, far taller than the pane: Page Up and the wheel go through it a
        // display row at a time, each view overlapping the one before, and the thumb reaches
        // its middle.
        std::string long_line;
        for (int word = 1; long_line.size() + 9 <= kLongLineBytes; ++word) {
            long_line += "w" + std::string(7 - std::to_string(word).size(), '0') +
                         std::to_string(word) + " ";
        }
        mud.send_line(long_line);
        mud.send_line("after the long line");
        ASSERT_TRUE(gui.wait_until(
            [&] {
                return select_and_copy(gui, *canvas, inside.bottomRight(), inside.topLeft())
                           .find("after the long line") != std::string::npos;
            },
            std::chrono::seconds(120)))
            << "the long line did not arrive";
        // Where the scrollback view's bottom edge is: the row and how many of its display lines
        // lie under the edge, as the pane keeps them. A selection's copy can not tell, as it
        // reaches only the laid-out end of a row this long.
        const auto split_state = [&]() -> const split_terminal_pane::SplitState& {
            return *std::any_cast<const split_terminal_pane::SplitPaneCell&>(canvas->state()).state;
        };
        const auto view_rows = [&] {
            const auto& back = split_state().scrollback;
            return static_cast<std::uint64_t>(split_state().scrollback_bounds.height /
                                              back.rows.front().line_height);
        };
        std::optional<std::uint64_t> long_row;
        std::uint64_t previous = 0;
        // Each step moves back at least one display row and never past the view: one row of
        // the view before stays, so nothing between is skipped.
        const auto step_back = [&](const char* what, int step) {
            const auto& state = split_state();
            ASSERT_TRUE(state.split) << what << " " << step;
            if (!long_row) long_row = static_cast<std::uint64_t>(state.anchor);
            EXPECT_EQ(static_cast<std::uint64_t>(state.anchor), *long_row) << what << " " << step;
            EXPECT_GT(state.anchor_lines_below, previous) << what << " " << step;
            EXPECT_LT(state.anchor_lines_below - previous, view_rows()) << what << " " << step;
            previous = state.anchor_lines_below;
        };
        // From the live view, the first Page Up puts the end of the long line at the bottom.
        gui.press(*input, Qt::Key_PageUp);
        ASSERT_TRUE(split_state().split);
        ASSERT_FALSE(split_state().scrollback.rows.empty());
        long_row = static_cast<std::uint64_t>(split_state().anchor);
        previous = split_state().anchor_lines_below;
        for (int page = 1; page < 4; ++page) {
            gui.press(*input, Qt::Key_PageUp);
            ASSERT_NO_FATAL_FAILURE(step_back("page", page));
        }
        picture("08_long_line_paged");
        for (int notch = 0; notch < 4; ++notch) {
            gui.wheel(*canvas, inside.center(), 1);
            ASSERT_NO_FATAL_FAILURE(step_back("notch", notch));
        }
        // The thumb, at the bottom of the track, dragged to the middle of it: the long line
        // holds nearly every display row, so its middle is at the bottom edge.
        gui.wheel(*canvas, inside.center(), -100000);
        gui.drag(*canvas, {area.right() - 6, area.bottom() - 8},
                 {area.right() - 6, area.center().y()});
        picture("09_long_line_thumb");
        const auto& dragged = split_state();
        ASSERT_TRUE(dragged.split) << "the thumb did not move";
        ASSERT_EQ(static_cast<std::uint64_t>(dragged.anchor), *long_row);
        const auto lines = static_cast<double>(dragged.scrollback.rows.front().line_count);
        EXPECT_GT(static_cast<double>(dragged.anchor_lines_below), lines / 5);
        EXPECT_LT(static_cast<double>(dragged.anchor_lines_below), lines * 4 / 5);

        // On to the top of the track: the oldest kept row shows at the top of the scrollback
        // view; back to the bottom: the pane is live.
        const auto thumb_middle = [&] {
            const tarvex_toolkit::element::Rectangle& thumb = split_state().scrollbar.thumb;
            return QPoint(area.right() - 6, static_cast<int>(thumb.y + thumb.height / 2));
        };
        gui.drag(*canvas, thumb_middle(), {area.right() - 6, area.top() - 40});
        picture("10_long_line_thumb_top");
        ASSERT_TRUE(split_state().split);
        const auto& top = split_state().scrollback;
        ASSERT_TRUE(top.from_top);
        EXPECT_EQ(top.bottom_index + 1 - top.rows.size(), 1u);
        gui.drag(*canvas, thumb_middle(), {area.right() - 6, area.bottom() + 40});
        picture("11_long_line_thumb_back");
        EXPECT_FALSE(split_state().split);
        // A click on the track above the thumb pages back as Page Up does.
        gui.click(*canvas, QPoint(area.right() - 6, area.top() + 10));
        ASSERT_TRUE(split_state().split);
        const float clicked_anchor = split_state().anchor;
        const std::uint64_t clicked_lines = split_state().anchor_lines_below;
        gui.wheel(*canvas, inside.center(), -100000);
        gui.press(*input, Qt::Key_PageUp);
        EXPECT_EQ(split_state().anchor, clicked_anchor);
        EXPECT_EQ(split_state().anchor_lines_below, clicked_lines);
        picture("12_long_line_track_page");

        close_main_window(gui);
    };

    expect_clean_end(run_driven_gui(&io, script, kSessionRunLimit), kJoinDeadline);
    EXPECT_TRUE(tarvex_testing::run_until(io, std::chrono::seconds(10), [&] {
        return mud.client_closed();
    })) << "the connection was left open";
}

} // namespace
} // namespace tarvex_app::e2e
