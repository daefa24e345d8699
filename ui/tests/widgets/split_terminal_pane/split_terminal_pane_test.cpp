#include "widgets/split_terminal_pane/split_terminal_pane.hpp"

#include "canvas/canvas_widget.hpp"
#include "reconcile/reconciler.hpp"
#include "widgets/terminal_fixture.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_ui::widgets::split_terminal_pane {
namespace {

namespace element = tarvex_toolkit::element;
namespace canvas = tarvex_toolkit::canvas;
namespace tb = terminal_buffer;
using element::Point;
using element::Rectangle;

constexpr Rectangle kBounds{0, 0, 412, 400};

std::shared_ptr<tb::TerminalBuffer> numbered_rows(int count) {
    auto buffer = std::make_shared<tb::TerminalBuffer>(tb::terminal_buffer_new(1000));
    for (int i = 1; i <= count; ++i) {
        tb::terminal_buffer_push(*buffer, testing::terminal_line("row " + std::to_string(i)));
        tb::end_line(*buffer);
    }
    return buffer;
}

canvas::FrameTick tick_at(double seconds) {
    using Clock = std::chrono::steady_clock;
    return {Clock::time_point{} +
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds))};
}

class SplitTerminalPaneTest : public ::testing::Test {
protected:
    void use(std::shared_ptr<tb::TerminalBuffer> buffer) {
        input_ = {.buffer = std::move(buffer),
                  .selection = std::make_shared<tb::TerminalSelection>(),
                  .look = testing::terminal_test_look(),
                  .links = true};
        state_ = {};
        split_pane_layout(input_, state_, {kBounds.width, kBounds.height});
    }
    SplitOutcome send(const canvas::Event& event, Point cursor) {
        return split_pane_update(input_, state_, event, kBounds, cursor);
    }
    SplitOutcome wheel(float lines, bool pixels = false) {
        return send(canvas::WheelScrolled{pixels, 0, lines}, {100, 100});
    }

    SplitPaneInput input_;
    SplitState state_;
};

TEST_F(SplitTerminalPaneTest, WheelScrollsBackAndForthBetweenTheTopAndTheNewestRow) {
    use(numbered_rows(50));
    struct Case {
        const char* name;
        float lines;
        bool pixels;
        float anchor;
        bool split;
    };
    // Applied in order, each from where the previous left off. The scrollback view is 199
    // pixels high: nine 20-pixel rows fit whole.
    const Case cases[] = {
        {"one line up from the bottom", 1, false, 49, true},
        {"down past the bottom", -5, false, 50, false},
        {"touchpad pixels move at most one row", 35, true, 49, true},
        {"up past the top stops where the oldest rows fill the view", 100, false, 9, true},
        {"the first line back down moves the view", -1, false, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(wheel(c.lines, c.pixels).capture);
        EXPECT_EQ(state_.anchor, c.anchor);
        EXPECT_EQ(state_.split, c.split);
    }
}

TEST_F(SplitTerminalPaneTest, AtTheTopTheScrollbackViewIsFullFromItsOldestRow) {
    struct Case {
        const char* name;
        std::vector<tarvex_core::session::SharedLine> oldest; ///< before 50 one-line rows
        float anchor;
    };
    const Case cases[] = {
        {"one-line rows", {}, 9},
        // Three lines of the 400-pixel view: fewer rows fill it, and the anchor goes lower
        // than the scrollbar's start.
        {"a wrapped oldest row", {testing::terminal_line(std::string(120, 'w'))}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = std::make_shared<tb::TerminalBuffer>(tb::terminal_buffer_new(1000));
        for (const auto& line : c.oldest) {
            tb::terminal_buffer_push(*buffer, line);
            tb::end_line(*buffer);
        }
        for (int i = 1; i <= 50; ++i) {
            tb::terminal_buffer_push(*buffer, testing::terminal_line("row " + std::to_string(i)));
            tb::end_line(*buffer);
        }
        use(buffer);
        wheel(1000);
        EXPECT_EQ(state_.anchor, c.anchor);
        EXPECT_TRUE(state_.split);
        // The oldest row starts at the top edge: nothing blank above it.
        EXPECT_EQ(terminal_pane::terminal_pane_hit_test(state_.scrollback,
                                                        state_.scrollback_bounds.height, {1, 1}),
                  (tb::TextPosition{1, 0}));
        EXPECT_EQ(state_.scrollbar.thumb.y, 0);
    }
}

// Twenty 20-pixel rows fit the pane, nine the scrollback view: a buffer of fewer than twenty
// has nothing to scroll to, and splitting it would show its rows twice.
TEST_F(SplitTerminalPaneTest, ABufferThatFitsThePaneStaysLiveWhateverScrolls) {
    struct Case {
        int rows;
        bool split;
    };
    for (const Case& c : {Case{5, false}, Case{15, false}, Case{20, false}, Case{21, true}}) {
        SCOPED_TRACE(c.rows);
        const auto rows = static_cast<float>(c.rows);
        use(numbered_rows(c.rows));
        for (const float lines : {1.0f, 100.0f}) {
            wheel(lines);
            EXPECT_EQ(state_.split, c.split);
            wheel(-1000);
        }
        input_.pages -= 1;
        split_pane_layout(input_, state_, {kBounds.width, kBounds.height});
        EXPECT_EQ(state_.split, c.split);
        input_.pages += 1;
        split_pane_layout(input_, state_, {kBounds.width, kBounds.height});
        EXPECT_EQ(state_.anchor, rows);

        // A selection dragged above the pane, held there for a second.
        send(canvas::ButtonPressed{canvas::MouseButton::Left}, {10, 390});
        send(canvas::CursorMoved{{10, -40}}, {10, -40});
        for (double now = 0; now <= 1; now += 0.1)
            send(tick_at(now), {10, -40});
        send(canvas::ButtonReleased{canvas::MouseButton::Left}, {10, -40});
        EXPECT_EQ(state_.split, c.split);
        if (!c.split) {
            EXPECT_EQ(state_.anchor, rows);
        }
    }
}

// Twenty one-line rows, then a row of five-letter words much taller than the pane.
std::shared_ptr<tb::TerminalBuffer> rows_and_a_tall_row() {
    auto buffer = numbered_rows(20);
    std::string tall;
    for (int word = 0; word < 2000; ++word)
        tall += "word ";
    tb::terminal_buffer_push(*buffer, testing::terminal_line(tall));
    tb::end_line(*buffer);
    return buffer;
}

// Scrolling goes by display rows: the line at the scrollback view's bottom edge, one step
// after another, goes through every line of the tall row in order, then on to the rows above.
TEST_F(SplitTerminalPaneTest, WheelAndPagesReachEveryDisplayRowOfARowTallerThanThePane) {
    use(rows_and_a_tall_row());
    const std::uint64_t lines = state_.live.rows.front().line_count;
    ASSERT_GT(lines, 60u);
    const auto bottom_line = [&] {
        split_pane_layout(input_, state_, {kBounds.width, kBounds.height});
        const float height = state_.scrollback_bounds.height;
        return terminal_pane::terminal_pane_hit_test(state_.scrollback, height, {0, height - 1});
    };
    struct Step {
        const char* name;
        std::function<void()> scroll;
        std::uint64_t rows; ///< display rows each step moves
    };
    const Step steps[] = {
        {"wheel notches of one line", [&] { wheel(1); }, 1},
        {"wheel notches of three lines", [&] { wheel(3); }, 3},
        // Nine rows fit the scrollback view: a page keeps one of them.
        {"page up", [&] { --input_.pages; }, 8},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        use(rows_and_a_tall_row());
        std::vector<std::uint64_t> starts; // of the tall row's lines, from its last one up
        std::optional<tb::TextPosition> at;
        for (int taken = 0; taken < 1000; ++taken) {
            step.scroll();
            at = bottom_line();
            ASSERT_TRUE(at.has_value());
            if (at->row != 21) break;
            EXPECT_TRUE(state_.split);
            starts.push_back(at->offset);
        }
        // Every step shows the line `rows` above the one before: none is skipped.
        ASSERT_FALSE(starts.empty());
        EXPECT_EQ(starts.size(), (lines - 1) / step.rows);
        EXPECT_TRUE(std::is_sorted(starts.rbegin(), starts.rend()));
        EXPECT_EQ(std::adjacent_find(starts.begin(), starts.end()), starts.end());
        // Past the tall row's top the rows above come, the nearest first: what the last step
        // had left after the tall row's first line goes on one row a display row.
        const std::uint64_t left = step.rows - 1 - (lines - 1) % step.rows;
        EXPECT_EQ(at->row, 20 - left);
    }
}

// The thumb counts display rows: dragged to the middle of the track, it lands inside the tall
// row, and back down the pane is live again.
TEST_F(SplitTerminalPaneTest, TheThumbFollowsDisplayRows) {
    use(rows_and_a_tall_row());
    const SplitScrollbar bar = split_pane_scrollbar(input_, state_);
    EXPECT_GT(bar.end, 60.0f);
    EXPECT_EQ(bar.value, bar.end);
    const Point thumb{406, state_.scrollbar.thumb.y + 5};
    EXPECT_TRUE(send(canvas::ButtonPressed{canvas::MouseButton::Left}, thumb).capture);
    send(canvas::CursorMoved{{406, 200}}, {406, 200});
    EXPECT_TRUE(state_.split);
    EXPECT_EQ(state_.anchor, 21);
    EXPECT_GT(state_.anchor_lines_below, 10u);
    send(canvas::CursorMoved{{406, 400}}, {406, 400});
    send(canvas::ButtonReleased{canvas::MouseButton::Left}, {406, 400});
    EXPECT_FALSE(state_.split);
}

// The visual line of `view`'s bottom row drawn at `y` in a view `height` tall.
std::size_t bottom_row_line_at(const terminal_pane::TerminalPaneState& view, float height,
                               float y) {
    const terminal_pane::RowLayout& row = view.rows.front();
    const float top = height + view.overhang - row.height();
    return static_cast<std::size_t>((y - top) / row.line_height);
}

// Scrolled back into a row taller than the pane, a drag over what shows copies that text: the
// live strip under it shows the same row's last lines, and its hidden part above the strip
// must not take the selection.
TEST_F(SplitTerminalPaneTest, CopyingInsideARowTallerThanThePaneGivesTheTextShown) {
    struct Case {
        const char* name;
        Point from; ///< in the scrollback view, at the start of a line
        Point to;   ///< right of a line's end
    };
    const Case cases[] = {
        {"within the scrollback view", {0, 45}, {380, 125}},
        {"from the scrollback view into the live strip", {0, 45}, {380, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = numbered_rows(20);
        std::string tall; // numbered words, so each line's text is its own
        for (int word = 0; word < 2000; ++word)
            tall += "w" + std::string(4 - std::to_string(word).size(), '0') + std::to_string(word) +
                    " ";
        tb::terminal_buffer_push(*buffer, testing::terminal_line(tall));
        tb::end_line(*buffer);
        use(buffer);
        input_.look.line_length = 30; // no line reaches x = 380
        ++input_.look.generation;
        split_pane_layout(input_, state_, {kBounds.width, kBounds.height});
        wheel(30);
        split_pane_layout(input_, state_, {kBounds.width, kBounds.height});
        ASSERT_TRUE(state_.split);
        ASSERT_EQ(state_.anchor, 21);
        ASSERT_EQ(state_.live.bottom_index, 21u);

        // What the lines under the two points show, from the scrollback view's layout.
        const float back_height = state_.scrollback_bounds.height;
        const std::size_t first = bottom_row_line_at(state_.scrollback, back_height, c.from.y);
        const bool ends_live = c.to.y >= state_.live_bounds.y;
        const std::size_t last = ends_live
                                     ? bottom_row_line_at(state_.live, state_.live_bounds.height,
                                                          c.to.y - state_.live_bounds.y)
                                     : bottom_row_line_at(state_.scrollback, back_height, c.to.y);
        ASSERT_LT(first, last);
        // Shorter than a section: one paragraph holds the whole row.
        ASSERT_EQ(state_.scrollback.rows.front().parts.size(), 1u);
        const terminal_pane::TerminalParagraph& paragraph =
            *state_.scrollback.rows.front().parts.front().paragraph;
        std::string shown;
        for (std::size_t line = first; line <= last; ++line) {
            for (const auto& piece : paragraph.line_pieces(line))
                shown += piece.text;
        }
        ASSERT_FALSE(shown.empty());

        send(canvas::ButtonPressed{canvas::MouseButton::Left}, c.from);
        send(canvas::CursorMoved{c.to}, c.to);
        send(canvas::ButtonReleased{canvas::MouseButton::Left}, c.to);
        const SplitOutcome copied = send(
            canvas::KeyPressed{tarvex_toolkit::keyboard::Key::character("c"), {.control = true}},
            c.to);
        EXPECT_EQ(copied.copy, std::optional(shown));
    }
}

TEST_F(SplitTerminalPaneTest, AScrolledBackPaneKeepsALiveStripOfTheNewestRowsUnderARule) {
    use(numbered_rows(50));
    wheel(1);
    EXPECT_EQ(state_.live_bounds, (Rectangle{0, 200, 400, 200}));
    EXPECT_EQ(state_.scrollback_bounds, (Rectangle{0, 0, 400, 199}));
    EXPECT_EQ(state_.scrollback.bottom_index, 49u);
    EXPECT_EQ(state_.live.bottom_index, 50u);

    // New output moves the live strip, not the scrollback view.
    tb::terminal_buffer_push(*input_.buffer, testing::terminal_line("row 51"));
    split_pane_layout(input_, state_, {kBounds.width, kBounds.height});
    EXPECT_EQ(state_.scrollback.bottom_index, 49u);
    EXPECT_EQ(state_.live.bottom_index, 51u);

    // The rule fills the pixel row between the views, and only while they are split.
    const auto rules = [&] {
        canvas::RecordingFrame frame({kBounds.width, kBounds.height});
        split_pane_draw(input_, state_, frame, kBounds, std::nullopt);
        std::vector<Rectangle> found;
        for (const auto& command : frame.commands()) {
            const auto* fill = std::get_if<canvas::RecordingFrame::Fill>(&command);
            if (!fill || std::get<element::Color>(fill->paint) != input_.look.divider) continue;
            found.push_back(std::get<canvas::Path::Rect>(fill->path.segments().front()).bounds);
        }
        return found;
    };
    EXPECT_EQ(rules(), (std::vector<Rectangle>{{0, 199, 400, 1}}));
    wheel(-5);
    EXPECT_TRUE(rules().empty());
}

TEST_F(SplitTerminalPaneTest, PagePressesScrollByTheScrollbackViewLessARow) {
    use(numbered_rows(100));
    struct Case {
        const char* name;
        std::int64_t pages;
        float anchor;
        bool split;
    };
    // Applied in order; nine rows fit in the scrollback view, so a page is eight.
    const Case cases[] = {
        {"page up from the bottom", -1, 92, true},
        {"two more presses before the pane looks", -3, 76, true},
        {"page down", -2, 84, true},
        {"down past the bottom", 5, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input_.pages = c.pages;
        split_pane_layout(input_, state_, {kBounds.width, kBounds.height});
        EXPECT_EQ(state_.anchor, c.anchor);
        EXPECT_EQ(state_.split, c.split);
    }
    // A new widget does not replay the presses made before it.
    state_ = {};
    input_.pages = -7;
    split_pane_layout(input_, state_, {kBounds.width, kBounds.height});
    EXPECT_FALSE(state_.split);
}

TEST_F(SplitTerminalPaneTest, ThumbIsAtLeast32PixelsUnlessTheTrackIsShorter) {
    struct Case {
        float track;
        float height;
        float top;
    };
    const SplitScrollbar bar{.start = 0, .end = 10000, .page = 20, .value = 10000};
    for (const Case& c : {Case{400, 32, 368}, Case{20, 20, 0}}) {
        SCOPED_TRACE(c.track);
        ScrollbarState state;
        layout_scrollbar(bar, state, c.track);
        EXPECT_EQ(state.thumb.height, c.height);
        EXPECT_EQ(state.thumb.y, c.top);
    }
}

TEST_F(SplitTerminalPaneTest, DraggingTheThumbScrollsButAShortBufferStaysLive) {
    use(numbered_rows(100));
    const Point thumb{406, state_.scrollbar.thumb.y + 5};
    EXPECT_TRUE(send(canvas::ButtonPressed{canvas::MouseButton::Left}, thumb).capture);
    send(canvas::CursorMoved{{406, 5}}, {406, 5});
    EXPECT_TRUE(state_.split);
    EXPECT_LT(state_.anchor, 10);
    send(canvas::ButtonReleased{canvas::MouseButton::Left}, {406, 5});

    use(numbered_rows(5)); // 20 rows fit
    send(canvas::ButtonPressed{canvas::MouseButton::Left}, {406, state_.scrollbar.thumb.y + 5});
    send(canvas::CursorMoved{{406, 0}}, {406, 0});
    EXPECT_FALSE(state_.split);
}

TEST_F(SplitTerminalPaneTest, HeldSelectionDragOutsideThePaneScrollsEveryFrame) {
    use(numbered_rows(100));
    wheel(20); // anchor 80
    split_pane_layout(input_, state_, {kBounds.width, kBounds.height});
    send(canvas::ButtonPressed{canvas::MouseButton::Left}, {10, 190});
    ASSERT_TRUE(tb::is_selecting(*input_.selection));

    // Moving out only asks for frames; the frames do the scrolling, with no further move.
    const Point below{10, kBounds.height + 10};
    const SplitOutcome moved_out = send(canvas::CursorMoved{below}, below);
    EXPECT_TRUE(moved_out.next_frame);
    EXPECT_EQ(state_.anchor, 80);

    struct Case {
        const char* name;
        double now;
        float beyond; ///< pixels past the edge, negative above
        float anchor;
        float fraction;
    };
    // Applied in order. With 20-pixel lines, 10 pixels out is 3.5 rows a second.
    const Case cases[] = {
        {"the first frame only starts the clock", 0, 10, 80, 0},
        {"a tenth of a second", 0.1, 10, 80, 0.35f},
        {"fractions add up", 0.2, 10, 80, 0.7f},
        {"to a row", 0.3, 10, 81, 0.05f},
        {"a stalled frame counts a tenth of a second", 5.3, 10, 81, 0.4f},
        {"far out tops out at 60 rows a second", 5.4, 1000, 87, 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Point cursor{10, c.beyond < 0 ? c.beyond : kBounds.height + c.beyond};
        EXPECT_TRUE(send(tick_at(c.now), cursor).next_frame);
        EXPECT_EQ(state_.anchor, c.anchor);
        EXPECT_NEAR(state_.fraction, c.fraction, 1e-4);
    }
    EXPECT_TRUE(state_.split);
    // Below, the selection reached the bottom row of the live strip.
    EXPECT_EQ(tb::selection_bounds(*input_.selection)->second.row, 100u);

    // Above, it scrolls back and the selection turns to the top of the scrollback view.
    EXPECT_TRUE(send(tick_at(5.5), {10, -10}).next_frame);
    EXPECT_EQ(state_.anchor, 87);
    EXPECT_NEAR(state_.fraction, 0.05f, 1e-4);
    EXPECT_LT(tb::selection_bounds(*input_.selection)->first.row, 80u);

    // Back inside, the frames stop asking and the step clock restarts.
    EXPECT_FALSE(send(tick_at(5.6), {10, 300}).next_frame);
    EXPECT_FALSE(state_.last_autoscroll);
    EXPECT_EQ(state_.fraction, 0);

    // Out again, then released there: no more scrolling.
    send(tick_at(5.7), below);
    send(canvas::ButtonReleased{canvas::MouseButton::Left}, below);
    EXPECT_FALSE(send(tick_at(5.8), below).next_frame);
    EXPECT_FALSE(send(tick_at(6.8), below).next_frame);
    EXPECT_EQ(state_.anchor, 87);
}

/// "go north" linked to `target` over "north".
tarvex_core::session::SharedLine linked_line(tarvex_core::session::LinkTarget target) {
    namespace session = tarvex_core::session;
    session::StyledLine made = session::styled_line_from_text(
        "go north", tarvex_records::terminal_text::Color::DefaultForeground{});
    made.links.push_back({std::move(target), 3, 8});
    return std::make_shared<const session::StyledLine>(std::move(made));
}

TEST_F(SplitTerminalPaneTest, APointerOnALinkShowsItsTargetWithHiddenCharactersVisible) {
    using tarvex_core::session::LinkTarget;
    using tarvex_records::terminal_text::SharedText;
    auto buffer = numbered_rows(30);
    tb::terminal_buffer_push(
        *buffer, linked_line(LinkTarget::ServerCommand{SharedText("say safe \u202etiuq")}));
    tb::end_line(*buffer);
    tb::terminal_buffer_push(*buffer, testing::terminal_link_line("go west", 3, 7));
    tb::end_line(*buffer);
    use(buffer);
    const float char_width = terminal_pane::measure_char_width(input_.look);
    const auto on = [&](float column, float row_top) {
        return Point{(column + 0.5f) * char_width, row_top + 10};
    };
    struct Case {
        const char* name;
        canvas::Event event;
        std::optional<Point> cursor;
        bool redraw;
        std::optional<std::string> tip;
    };
    // Applied in order; the send link's row is the second lowest, the web link's the lowest.
    const Case cases[] = {
        {"onto the send link", canvas::CursorMoved{on(4, 360)}, on(4, 360), true,
         "send: say safe <U+202E>tiuq"},
        {"along the same link", canvas::CursorMoved{on(6, 360)}, on(6, 360), false,
         "send: say safe <U+202E>tiuq"},
        {"onto the web link", canvas::CursorMoved{on(4, 380)}, on(4, 380), true, "https://a.test/"},
        {"onto plain text", canvas::CursorMoved{on(1, 380)}, on(1, 380), true, std::nullopt},
        {"back onto a link", canvas::CursorMoved{on(4, 380)}, on(4, 380), true, "https://a.test/"},
        {"a press", canvas::ButtonPressed{canvas::MouseButton::Left}, on(4, 380), true,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(send(c.event, *c.cursor).redraw, c.redraw);
        EXPECT_EQ(state_.tip ? std::optional(state_.tip->text) : std::nullopt, c.tip);
    }
    send(canvas::ButtonReleased{canvas::MouseButton::Left}, on(1, 380));

    const auto tip_drawn = [&](Point cursor) -> std::optional<Point> {
        canvas::RecordingFrame frame({kBounds.width, kBounds.height});
        split_pane_draw(input_, state_, frame, kBounds, cursor);
        for (const auto& [text, at] : testing::drawn_texts(frame)) {
            if (text == "send: say safe <U+202E>tiuq") return at;
        }
        return std::nullopt;
    };
    send(canvas::CursorMoved{on(4, 360)}, on(4, 360));
    const auto drawn = tip_drawn(on(4, 360));
    ASSERT_TRUE(drawn.has_value());
    // No room below the pointer: the tip sits above it, inside the pane.
    EXPECT_LT(drawn->y, 360);
    EXPECT_GE(drawn->y, 0);
    // New output moves the link away from the resting pointer: its tip goes with it.
    tb::terminal_buffer_push(*input_.buffer, testing::terminal_line("news"));
    EXPECT_FALSE(tip_drawn(on(4, 360)).has_value());
    EXPECT_FALSE(state_.tip.has_value());
}

// The pointer's shape over a pane placed away from its canvas's corner follows the views where
// they are drawn, in one live view as in a split one.
TEST_F(SplitTerminalPaneTest, ThePointersShapeFollowsThePanesPlace) {
    auto buffer = numbered_rows(30);
    tb::terminal_buffer_push(*buffer, testing::terminal_link_line("go west", 3, 7));
    tb::end_line(*buffer);
    use(buffer);
    const Rectangle placed{50, 30, kBounds.width, kBounds.height};
    const float char_width = terminal_pane::measure_char_width(input_.look);
    // The lowest row, which holds the link, is 380 to 400 down the pane.
    const auto at = [&](float column, float y) {
        return Point{placed.x + (column + 0.5f) * char_width, placed.y + y};
    };
    struct Case {
        const char* name;
        Point cursor;
        canvas::Cursor shape;
    };
    const Case cases[] = {
        {"on the link", at(4, 390), canvas::Cursor::Pointer},
        {"on the link's row, off the link", at(1, 390), canvas::Cursor::Text},
        {"on an upper row", at(1, 100), canvas::Cursor::Text},
        {"left of the pane", {placed.x - 20, placed.y + 100}, canvas::Cursor::Default},
        {"above the pane", {placed.x + 10, placed.y - 10}, canvas::Cursor::Default},
    };
    for (const bool split : {false, true}) {
        if (split) {
            wheel(3);
            ASSERT_TRUE(state_.split);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (split ? ", split" : ""));
            EXPECT_EQ(split_pane_cursor(input_, state_, placed, c.cursor), c.shape);
        }
    }
}

struct LinkClicked {
    TerminalLinkClick click;
};
struct Copied {
    std::string text;
};
using Message = std::variant<LinkClicked, Copied>;

element::Element<Message> view(const SplitPaneInput& input) {
    SplitTerminalPane<Message> pane{
        .buffer = input.buffer,
        .selection = input.selection,
        .look = input.look,
        .on_link = [](TerminalLinkClick click) { return Message(LinkClicked{std::move(click)}); },
        .on_copy = [](std::string text) { return Message(Copied{std::move(text)}); },
        .pages = input.pages};
    return split_terminal_pane(std::move(pane)).id("terminal").into();
}

void send_mouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    QMouseEvent event(type, at, widget.mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

/// Whether some pixel in rows [top, bottom) is clearly red.
bool has_red(const QImage& image, int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.red() > 150 && pixel.green() < 90 && pixel.blue() < 90) return true;
        }
    }
    return false;
}

/// The pane as an element in a shown window of its size, recording the messages it sends.
class ShownPane {
public:
    explicit ShownPane(const SplitPaneInput& input)
        : reconciler_(host_, [this](element::AnyMessage m) {
              sent_.push_back(std::any_cast<Message>(std::move(m)));
          }) {
        host_.resize(412, 400);
        host_.show();
        rebuild(input);
        widget_ = reconciler_.widget_by_id("terminal");
        widget_->resize(412, 400);
    }
    void rebuild(const SplitPaneInput& input) { reconciler_.reconcile(view(input).shared_node()); }
    void wheel_one_notch_up() {
        QWheelEvent up(QPointF(100, 100), widget_->mapToGlobal(QPointF(100, 100)), QPoint(),
                       QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget_, &up);
    }
    const SplitState& state() const {
        return *std::any_cast<const SplitPaneCell&>(
                    static_cast<tarvex_toolkit::canvas::CanvasWidget*>(widget_)->state())
                    .state;
    }
    QImage picture() const { return widget_->grab().toImage(); }

    QWidget host_;
    tarvex_toolkit::reconcile::Reconciler reconciler_;
    QWidget* widget_ = nullptr;
    std::vector<Message> sent_;
};

tarvex_core::session::SharedLine red_line(std::string text) {
    return std::make_shared<const tarvex_core::session::StyledLine>(
        tarvex_core::session::styled_line_from_text(std::move(text),
                                                    tarvex_records::terminal_text::Color::Ansi{1}));
}

TEST_F(SplitTerminalPaneTest, AsAnElementKeepsItsScrollAcrossRebuildsPaintsAndCopies) {
    auto buffer = numbered_rows(30);
    tb::terminal_buffer_push(*buffer, red_line("newest"));
    use(buffer);
    ShownPane pane(input_);
    ASSERT_NE(pane.widget_, nullptr);

    // The red newest row sits at the bottom of the pane.
    const QImage live = pane.picture();
    EXPECT_TRUE(has_red(live, 380, 400));
    EXPECT_FALSE(has_red(live, 0, 380));

    // One notch scrolls the desktop's three lines.
    pane.wheel_one_notch_up();
    pane.rebuild(input_); // a rebuild keeps the scroll position
    EXPECT_TRUE(pane.state().split);
    EXPECT_EQ(pane.state().anchor, 28);
    // The red row is now only in the live strip, and the scrollback view ends at row 28.
    const QImage scrolled = pane.picture();
    EXPECT_TRUE(has_red(scrolled, 380, 400));
    EXPECT_FALSE(has_red(scrolled, 0, 200));

    // A Page Up counted by the owner reaches the pane with the next rebuild.
    input_.pages = -1;
    pane.rebuild(input_);
    pane.picture();
    EXPECT_EQ(pane.state().anchor, 20) << "a page is the 9 rows of the scrollback view less one";

    // Drag over the bottom row, then Ctrl+C with the focus elsewhere in the window.
    QWidget& widget = *pane.widget_;
    send_mouse(widget, QEvent::MouseButtonPress, {1, 390}, Qt::LeftButton);
    send_mouse(widget, QEvent::MouseMove, {300, 390}, Qt::LeftButton);
    send_mouse(widget, QEvent::MouseButtonRelease, {300, 390}, Qt::NoButton);
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    QApplication::sendEvent(&pane.host_, &copy);
    // The text goes to the owner, whose update puts it on the clipboard; the drag clicked no
    // link.
    ASSERT_EQ(pane.sent_.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<Copied>(pane.sent_.front()));
    EXPECT_EQ(std::get<Copied>(pane.sent_.front()).text, "newest");
}

TEST_F(SplitTerminalPaneTest, ALiveRowCutByTheStripShowsItsInsidePartOnly) {
    // A row of red full blocks wrapped over more lines than the 200-pixel strip holds, in
    // 30-pixel lines: the strip's top edge at 200 runs through the glyphs of the line
    // [190, 220).
    auto buffer = numbered_rows(30);
    std::string blocks;
    for (int i = 0; i < 600; ++i) {
        blocks += "\u2588";
    }
    tb::terminal_buffer_push(*buffer, red_line(blocks));
    const std::uint64_t red_row = buffer->total;
    use(buffer);
    input_.look.line_height = 30;
    ShownPane pane(input_);
    // Scrolled by display rows until the scrollback view shows only the numbered rows above.
    for (int notch = 0; notch < 40 && !(pane.state().split && pane.state().anchor < red_row);
         ++notch) {
        pane.wheel_one_notch_up();
    }
    ASSERT_TRUE(pane.state().split);
    ASSERT_LT(pane.state().anchor, red_row);

    const QImage picture = pane.picture();
    EXPECT_FALSE(has_red(picture, 0, 200)) << "painted over the scrollback view";
    EXPECT_TRUE(has_red(picture, 200, 205)) << "the cut line is not shown";
}

// A red oldest row and two short ones, then a row far taller than the pane: a 4 MB line with
// short lines after it, or a 100 KB prompt still open at the bottom.
std::shared_ptr<tb::TerminalBuffer> short_rows_around_a_tall_one(std::size_t bytes, bool prompt) {
    auto buffer = std::make_shared<tb::TerminalBuffer>(tb::terminal_buffer_new(1000));
    tb::terminal_buffer_push(*buffer, red_line("oldest"));
    tb::end_line(*buffer);
    for (const char* text : {"second", "third"}) {
        tb::terminal_buffer_push(*buffer, testing::terminal_line(text));
        tb::end_line(*buffer);
    }
    std::string tall;
    tall.reserve(bytes + 5);
    while (tall.size() < bytes)
        tall += "word ";
    tb::terminal_buffer_push(*buffer, testing::terminal_line(std::move(tall)));
    if (prompt) return buffer;
    tb::end_line(*buffer);
    for (const char* text : {"after one", "after two"}) {
        tb::terminal_buffer_push(*buffer, testing::terminal_line(text));
        tb::end_line(*buffer);
    }
    return buffer;
}

// Fewer rows than the pane holds, one of them thousands of display rows tall: the thumb drags
// through it and back, and a press on the track pages as Page Up and Page Down do. Real mouse
// events on the shown widget.
TEST_F(SplitTerminalPaneTest, TheThumbAndTheTrackScrollThroughARowTallerThanThePane) {
    struct Case {
        const char* name;
        std::size_t bytes;
        bool prompt;
    };
    constexpr float kTallRow = 4;
    constexpr float kRail = 406;
    for (const Case& c :
         {Case{"a 4 MB line", 4u << 20, false}, Case{"a 100 KB prompt", 100u << 10, true}}) {
        SCOPED_TRACE(c.name);
        use(short_rows_around_a_tall_one(c.bytes, c.prompt));
        ShownPane pane(input_);
        pane.picture();
        const auto position = [&] {
            return std::pair{pane.state().anchor, pane.state().anchor_lines_below};
        };
        const auto thumb_y = [&] { return pane.state().scrollbar.thumb.y + 5; };
        QWidget& widget = *pane.widget_;
        ASSERT_FALSE(pane.state().split);
        ASSERT_GT(pane.state().scrollbar.thumb.y, 300);

        // Pressed, the thumb stays where it is; dragged to the top, the oldest row shows at the
        // top of the scrollback view.
        send_mouse(widget, QEvent::MouseButtonPress, {kRail, thumb_y()}, Qt::LeftButton);
        pane.picture();
        EXPECT_FALSE(pane.state().split);
        send_mouse(widget, QEvent::MouseMove, {kRail, 0}, Qt::LeftButton);
        QImage picture = pane.picture();
        ASSERT_TRUE(pane.state().split);
        EXPECT_EQ(terminal_pane::terminal_pane_hit_test(
                      pane.state().scrollback, pane.state().scrollback_bounds.height, {1, 1}),
                  (tb::TextPosition{1, 0}));
        EXPECT_TRUE(has_red(picture, 0, 20));

        // Halfway down the track is halfway through the tall row.
        send_mouse(widget, QEvent::MouseMove, {kRail, 200}, Qt::LeftButton);
        picture = pane.picture();
        EXPECT_TRUE(pane.state().split);
        EXPECT_EQ(pane.state().anchor, kTallRow);
        const std::uint64_t lines = pane.state().scrollback.rows.front().line_count;
        EXPECT_GT(pane.state().anchor_lines_below, lines / 4);
        EXPECT_LT(pane.state().anchor_lines_below, lines * 3 / 4);
        EXPECT_FALSE(has_red(picture, 0, 200));

        // Back down, the pane is live again.
        send_mouse(widget, QEvent::MouseMove, {kRail, 400}, Qt::LeftButton);
        send_mouse(widget, QEvent::MouseButtonRelease, {kRail, 400}, Qt::NoButton);
        pane.picture();
        EXPECT_FALSE(pane.state().split);

        // A press above the thumb is a Page Up, two are two.
        send_mouse(widget, QEvent::MouseButtonPress, {kRail, 10}, Qt::LeftButton);
        send_mouse(widget, QEvent::MouseButtonRelease, {kRail, 10}, Qt::NoButton);
        pane.picture();
        ASSERT_TRUE(pane.state().split);
        const auto one_page = position();
        send_mouse(widget, QEvent::MouseButtonPress, {kRail, 10}, Qt::LeftButton);
        send_mouse(widget, QEvent::MouseButtonRelease, {kRail, 10}, Qt::NoButton);
        pane.picture();
        const auto two_pages = position();
        EXPECT_NE(two_pages, one_page);
        input_.pages = 2; // two Page Downs: back to the bottom
        pane.rebuild(input_);
        pane.picture();
        EXPECT_FALSE(pane.state().split);
        input_.pages = 1;
        pane.rebuild(input_);
        pane.picture();
        EXPECT_EQ(position(), one_page);
        input_.pages = 0;
        pane.rebuild(input_);
        pane.picture();
        EXPECT_EQ(position(), two_pages);

        // From the middle, a press below the thumb is a Page Down: a Page Up undoes it.
        send_mouse(widget, QEvent::MouseButtonPress, {kRail, thumb_y()}, Qt::LeftButton);
        send_mouse(widget, QEvent::MouseMove, {kRail, 200}, Qt::LeftButton);
        send_mouse(widget, QEvent::MouseButtonRelease, {kRail, 200}, Qt::NoButton);
        pane.picture();
        const auto middle = position();
        send_mouse(widget, QEvent::MouseButtonPress, {kRail, 395}, Qt::LeftButton);
        send_mouse(widget, QEvent::MouseButtonRelease, {kRail, 395}, Qt::NoButton);
        pane.picture();
        EXPECT_EQ(position().first, kTallRow);
        EXPECT_EQ(position().second + 8, middle.second);
        input_.pages = -1;
        pane.rebuild(input_);
        pane.picture();
        EXPECT_EQ(position(), middle);
        EXPECT_TRUE(pane.sent_.empty());
    }
}

// A long row in both views is laid out once: a section of it that the scrollback view and the
// live strip both show is one layout, wherever the scroll position puts the scrollback view.
TEST_F(SplitTerminalPaneTest, BothViewsDrawOneLayoutOfALongRowTheyShow) {
    use(short_rows_around_a_tall_one(100u << 10, true));
    // The layouts `view` holds of row 4, by section.
    const auto layouts_of = [](const terminal_pane::TerminalPaneState& view) {
        std::map<std::size_t, const terminal_pane::TerminalParagraph*> layouts;
        const std::size_t i = view.bottom_index - 4;
        if (view.bottom_index < 4 || i >= view.rows.size()) return layouts;
        for (const terminal_pane::RowPart& part : view.rows[i].parts)
            layouts[part.section] = part.paragraph.get();
        return layouts;
    };
    // How many sections both views show, each checked to be one layout.
    const auto shared_sections = [&] {
        const auto back = layouts_of(state_.scrollback);
        const auto live = layouts_of(state_.live);
        EXPECT_FALSE(back.empty());
        EXPECT_FALSE(live.empty());
        std::size_t shared = 0;
        for (const auto& [section, layout] : back) {
            const auto found = live.find(section);
            if (found == live.end()) continue;
            EXPECT_EQ(found->second, layout) << "section " << section;
            ++shared;
        }
        return shared;
    };
    // A few lines back, both views show the row's last section.
    wheel(2);
    split_pane_layout(input_, state_, {kBounds.width, kBounds.height});
    ASSERT_TRUE(state_.split);
    ASSERT_EQ(state_.anchor, 4);
    EXPECT_GE(shared_sections(), 1u);
    wheel(500);
    split_pane_layout(input_, state_, {kBounds.width, kBounds.height});
    ASSERT_EQ(state_.anchor, 4);
    shared_sections();
    // At the top the scrollback view shows the oldest rows, then the long row's first lines.
    wheel(100000);
    split_pane_layout(input_, state_, {kBounds.width, kBounds.height});
    ASSERT_TRUE(state_.scrollback.from_top);
    ASSERT_EQ(state_.scrollback.bottom_index, 4u);
    EXPECT_EQ(layouts_of(state_.scrollback).begin()->first, 0u);
    shared_sections();
}

// Back through a row of several sections a line a wheel notch: the line at the scrollback
// view's bottom edge goes up one display line each notch, over every section's edge, up to the
// row's first line.
TEST_F(SplitTerminalPaneTest, WheelNotchesGoThroughEveryDisplayRowOfALongRowsSections) {
    // More rows above than the view holds: its bottom edge can reach the long row's top.
    auto buffer = numbered_rows(20);
    std::string long_text;
    while (long_text.size() < terminal_pane::kLongRowBytes + terminal_pane::kSectionBytes)
        long_text += "word ";
    tb::terminal_buffer_push(*buffer, testing::terminal_line(long_text));
    tb::end_line(*buffer);
    tb::terminal_buffer_push(*buffer, testing::terminal_line("after"));
    tb::end_line(*buffer);
    use(buffer);
    const std::string& text = tb::find_row(*input_.buffer, 21)->line->text;
    const auto columns = static_cast<std::uint64_t>((kBounds.width - kScrollbarWidth) /
                                                    terminal_pane::measure_char_width(input_.look));
    std::vector<std::uint64_t> starts; // of the long row's lines at the bottom edge, in turn
    for (int notch = 0; notch < 5000; ++notch) {
        wheel(1);
        split_pane_layout(input_, state_, {kBounds.width, kBounds.height});
        const float height = state_.scrollback_bounds.height;
        const auto at =
            terminal_pane::terminal_pane_hit_test(state_.scrollback, height, {0, height - 1});
        ASSERT_TRUE(at.has_value());
        if (at->row < 21) break;
        if (at->row > 21) continue;
        ASSERT_TRUE(starts.empty() || at->offset < starts.back()) << "notch " << notch;
        // A display line back, no more: words of five letters fill each line but its last few
        // columns, so two lines hold more than a line's width.
        if (!starts.empty()) {
            EXPECT_LE(starts.back() - at->offset, columns) << "notch " << notch;
        }
        starts.push_back(at->offset);
    }
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.back(), 0u);
    // Each section starts a display line, and each was passed.
    for (const std::uint64_t edge : terminal_pane::row_sections(text)) {
        if (edge == text.size()) continue;
        EXPECT_NE(std::ranges::find(starts, edge), starts.end()) << "section at " << edge;
    }
}

} // namespace
} // namespace tarvex_ui::widgets::split_terminal_pane
