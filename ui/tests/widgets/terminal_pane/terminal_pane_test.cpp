/*
 * Drives the terminal pane without a window: the fixture holds the buffer, selection, look and
 * layout state, and the tests hand them to the functions for layout, hit testing, events and
 * drawing. A test fills buffer_, lays out, and then checks which byte a point hits, what an event
 * does to the selection, or what a recording frame received. Events change selection_ through the
 * pane, and the tests lay out again before they draw the changed selection. Several tests reuse
 * state_ and spans_ across layouts to see which paragraphs are kept.
 */
#include "widgets/terminal_pane/terminal_pane.hpp"

#include "widgets/terminal_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tarvex_ui::widgets::terminal_pane {
namespace {

namespace element = tarvex_toolkit::element;
namespace canvas = tarvex_toolkit::canvas;
namespace tb = terminal_buffer;
using element::Point;
using element::Rectangle;
using tb::TextPosition;

// With the 20-pixel lines of the test look, this height holds ten lines, the lowest with its top
// at 180.
constexpr Rectangle kBounds{0, 0, 400, 200};

// A pane is built anew for each call, while state_ and spans_ live as long as the test, so
// whatever one layout leaves there is available to the next.
class TerminalPaneTest : public ::testing::Test {
protected:
    // The tests give x positions in columns and multiply by this width, so they don't depend on
    // the pixel size of a character.
    void SetUp() override { char_width_ = measure_char_width(look_); }

    // Dereferences buffer_, so a test must set it before calling this or a helper that uses it.
    // The selection is bound to selection_ itself, which is how a change made by an event reaches
    // the fixture.
    TerminalPane pane(bool links = true) {
        return {.scrolled = false,
                .anchor = 0,
                .buffer = *buffer_,
                .selection = selection_,
                .look = look_,
                .links = links};
    }
    void lay_out(Rectangle bounds = kBounds) {
        terminal_pane_layout(pane(), state_, spans_, {bounds.width, bounds.height});
    }
    /// Lays out a view scrolled back to row `anchor`.
    void lay_out_at(std::uint64_t anchor) {
        TerminalPane scrolled = pane();
        scrolled.scrolled = true;
        scrolled.anchor = anchor;
        terminal_pane_layout(scrolled, state_, spans_, {kBounds.width, kBounds.height});
    }
    /// The selection boxes drawn, in pixels.
    std::vector<Rectangle> selection_boxes() {
        canvas::RecordingFrame frame({kBounds.width, kBounds.height});
        terminal_pane_draw(pane(), state_, frame, kBounds, kBounds);
        std::vector<Rectangle> boxes;
        for (const auto& command : frame.commands()) {
            const auto* fill = std::get_if<canvas::RecordingFrame::Fill>(&command);
            // std::get throws when the paint isn't a plain colour, so this relies on the pane
            // filling with solid colours only. The next step likewise expects the first segment of
            // a selection fill to be a rectangle.
            if (!fill || std::get<element::Color>(fill->paint) != look_.selection) continue;
            boxes.push_back(std::get<canvas::Path::Rect>(fill->path.segments().front()).bounds);
        }
        return boxes;
    }
    /// The middle of character `column` on the visual line whose top is `top`.
    Point at(float column, float top) const {
        // A hit test resolves this midpoint to the start of the character: at(3, 180) on "second"
        // gives offset 3, not 4.
        return {(column + 0.5f) * char_width_, top + look_.line_height / 2};
    }
    // Hit positions depend on the layout in state_, so lay out before sending pointer events. Key
    // presses are sent without a cursor.
    PaneOutcome send(const canvas::Event& event, std::optional<Point> cursor = std::nullopt,
                     bool links = true) {
        return terminal_pane_update(pane(links), state_, event, kBounds, cursor);
    }

    TerminalLook look_ = testing::terminal_test_look();
    std::shared_ptr<tb::TerminalBuffer> buffer_;
    tb::TerminalSelection selection_;
    TerminalPaneState state_;
    RowSpans spans_;
    float char_width_ = 0;
};

// Two 20-pixel rows in a 200-pixel pane have their tops at 160 and 180. The last point has y =
// 110, above both rows, and so hits nothing.
TEST_F(TerminalPaneTest, FewerRowsThanFitSitAtTheBottom) {
    buffer_ =
        testing::terminal_rows({testing::terminal_line("one"), testing::terminal_line("two")});
    lay_out();
    EXPECT_EQ(terminal_pane_hit_test(state_, 200, at(0, 180)), (TextPosition{2, 0}));
    EXPECT_EQ(terminal_pane_hit_test(state_, 200, at(0, 160)), (TextPosition{1, 0}));
    EXPECT_EQ(terminal_pane_hit_test(state_, 200, at(0, 100)), std::nullopt);

    canvas::RecordingFrame frame({400, 200});
    terminal_pane_draw(pane(), state_, frame, kBounds, kBounds);
    std::vector<std::pair<std::string, float>> drawn;
    for (const auto& [text, at] : testing::drawn_texts(frame)) {
        drawn.emplace_back(text, at.y);
    }
    // The order matters in this comparison: the pane draws from the bottom row upwards, so "two"
    // comes first.
    EXPECT_EQ(drawn, (std::vector<std::pair<std::string, float>>{{"two", 180}, {"one", 160}}));
}

// With anchor 4, only four rows (80 pixels) lie at or above the anchor, so rows 1 to 10 are shown
// from the top instead. At height 190 those ten rows need 200 pixels, which gives an overhang of
// 10. Five rows need 100 of 200 pixels, so the overhang is -100. A buffer that keeps 15 of 20 rows
// starts at row 6, and ten rows from there end at 15.
TEST_F(TerminalPaneTest, AScrolledViewAtTheTopOfTheBufferShowsTheOldestRowAtItsTop) {
    struct Case {
        const char* name;
        std::uint64_t kept; ///< rows kept of 20
        std::uint64_t rows;
        std::uint64_t anchor;
        float height;
        std::uint64_t bottom;
        bool from_top;
        float overhang;
        std::uint64_t top_row;
    };
    // 20-pixel lines.
    const Case cases[] = {
        {"enough rows above the anchor", 1000, 20, 15, 200, 15, false, 0, 6},
        {"near the top the rows after the anchor fill the view", 1000, 20, 4, 200, 10, true, 0, 1},
        {"the last row sticks out below", 1000, 20, 3, 190, 10, true, 10, 1},
        {"an anchor among evicted rows starts at the oldest kept", 15, 20, 2, 200, 15, true, 0, 6},
        {"fewer rows than fit end above the bottom edge", 1000, 5, 2, 200, 5, true, -100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buffer_ = std::make_shared<tb::TerminalBuffer>(tb::terminal_buffer_new(c.kept));
        for (std::uint64_t i = 1; i <= c.rows; ++i) {
            tb::terminal_buffer_push(*buffer_, testing::terminal_line("row " + std::to_string(i)));
            tb::end_line(*buffer_);
        }
        // Each case numbers its rows from 1 in a new buffer, so layouts and spans from the
        // previous case must not be carried over.
        state_ = {};
        spans_ = {};
        TerminalPane scrolled = pane();
        scrolled.scrolled = true;
        scrolled.anchor = c.anchor;
        terminal_pane_layout(scrolled, state_, spans_, {400, c.height});
        EXPECT_EQ(state_.bottom_index, c.bottom);
        EXPECT_EQ(state_.from_top, c.from_top);
        EXPECT_EQ(state_.overhang, c.overhang);
        // Two pixels below the pane's top edge lies the top row. In the cases laid out from the
        // top this is the oldest row still kept.
        EXPECT_EQ(terminal_pane_hit_test(state_, c.height, {1, 2}), (TextPosition{c.top_row, 0}));
        // The bottom row is hit where it shows, and drawn there too.
        const float bottom_top = c.height + c.overhang - look_.line_height;
        EXPECT_EQ(terminal_pane_hit_test(state_, c.height, {1, bottom_top + 2}),
                  (TextPosition{c.bottom, 0}));
        canvas::RecordingFrame frame({400, c.height});
        terminal_pane_draw(scrolled, state_, frame, {0, 0, 400, c.height}, {0, 0, 400, c.height});
        const auto texts = testing::drawn_texts(frame);
        ASSERT_FALSE(texts.empty());
        // Drawing goes from the bottom up, so the first text is the bottom row.
        EXPECT_EQ(texts.front().first, "row " + std::to_string(c.bottom));
        // For height 190 and overhang 10 the bottom row's top is 190 + 10 - 20 = 180, with half
        // the row below the edge. For overhang -100 it is 200 - 100 - 20 = 80.
        EXPECT_EQ(texts.front().second.y, bottom_top);
    }
}

// The smaller of line length and pane width decides, and a partly visible column doesn't count. 25
// characters at 10 per line take 3 lines; 5.5 columns hold 5 characters, so 5 lines; 12.5 columns
// hold 12, so 3 lines with one character on the last.
TEST_F(TerminalPaneTest, WrapsAtTheLineLengthOrThePaneWidth) {
    struct Case {
        const char* name;
        std::optional<std::uint16_t> line_length;
        float pane_columns;
        std::size_t lines;
    };
    const Case cases[] = {
        {"line length narrower than the pane", 10, 40, 3},
        {"pane narrower than the line length", 80, 5.5f, 5},
        {"no line length", std::nullopt, 12.5f, 3},
    };
    buffer_ = testing::terminal_rows({testing::terminal_line(std::string(25, 'x'))});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        look_.line_length = c.line_length;
        // The generation goes up with each change to the look, and the state and spans are cleared
        // as well, so each line count comes from a new layout.
        ++look_.generation;
        state_ = {};
        spans_ = {};
        terminal_pane_layout(pane(), state_, spans_, {c.pane_columns * char_width_, 200});
        ASSERT_EQ(state_.rows.size(), 1u);
        EXPECT_EQ(state_.rows[0].line_count, c.lines);
    }
}

// Offsets count bytes: é takes bytes 1 and 2, the first visual line ends at 7 and the row at 12. A
// point at 1.2 columns is nearer the start of é and gives 1, while 1.8 is nearer its end and gives
// 3.
TEST_F(TerminalPaneTest, HitTestsTextEdgesAndWrappedLines) {
    // "héllo " then "world" on the second visual line; é is two bytes.
    buffer_ = testing::terminal_rows({testing::terminal_line("héllo world")});
    look_.line_length = 6;
    lay_out();
    struct Case {
        const char* name;
        Point point;
        std::optional<TextPosition> hit;
    };
    // The row's two visual lines fill the bottom 40 pixels of the 200-pixel view.
    const float first = 160;
    const float second = 180;
    // Left of the row means the start of the whole row, offset 0, even beside the second visual
    // line, whose text begins at 7. To the right, the end of the visual line at that height
    // counts.
    const Case cases[] = {
        {"before the second character", {1.2f * char_width_, first + 5}, TextPosition{1, 1}},
        {"after the multi-byte character", {1.8f * char_width_, first + 5}, TextPosition{1, 3}},
        {"left of the row", {-4, second + 5}, TextPosition{1, 0}},
        {"right of the first visual line", {300, first + 5}, TextPosition{1, 7}},
        {"right of the second visual line", {300, second + 5}, TextPosition{1, 12}},
        {"above the top row", {10, first - 5}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(terminal_pane_hit_test(state_, 200, c.point), c.hit);
    }
}

// The link covers bytes 3 to 8, the word "north". Whether a press and release make a click depends
// on the character hit, not on the distance in pixels.
TEST_F(TerminalPaneTest, ClickOnALinkReportsItOnceAndAMoveToAnotherCharacterCancelsIt) {
    buffer_ = testing::terminal_rows({testing::terminal_link_line("go north", 3, 8)});
    lay_out();
    // Both points lie nearer the start of character 4 than its end.
    const Point on_link{4.1f * char_width_, 185};
    const Point nudged{4.3f * char_width_, 188};

    send(canvas::ButtonPressed{canvas::MouseButton::Left}, on_link);
    // This move changes the pixels but still resolves to offset 4, so the press remains a click.
    send(canvas::CursorMoved{nudged}, nudged);
    const PaneOutcome clicked = send(canvas::ButtonReleased{canvas::MouseButton::Left}, nudged);
    ASSERT_TRUE(clicked.link);
    EXPECT_EQ(std::get<tarvex_core::session::LinkTarget::Url>(clicked.link->link.value).url,
              "https://a.test/");
    EXPECT_TRUE(std::holds_alternative<tb::TerminalSelection::Selected>(selection_.state));

    send(canvas::ButtonPressed{canvas::MouseButton::Left}, on_link);
    send(canvas::CursorMoved{at(6, 180)}, at(6, 180));
    // The release is back on the pressed point, yet no link is reported: the move to character 6
    // has already turned the press into a drag.
    EXPECT_FALSE(send(canvas::ButtonReleased{canvas::MouseButton::Left}, on_link).link);

    send(canvas::ButtonPressed{canvas::MouseButton::Left}, on_link);
    // Links are switched off for the release alone; the press before it still had them on. That is
    // enough to report no link.
    EXPECT_FALSE(
        send(canvas::ButtonReleased{canvas::MouseButton::Left}, on_link, /*links=*/false).link);
}

TEST_F(TerminalPaneTest, CtrlCCopiesTheSelectionOnlyInThePaneLastPressed) {
    namespace keyboard = tarvex_toolkit::keyboard;
    buffer_ =
        testing::terminal_rows({testing::terminal_line("alpha"), testing::terminal_line("beta")});
    lay_out();
    struct Case {
        const char* name;
        bool focused;
        tb::TerminalSelection selection;
        keyboard::Key key;
        keyboard::Modifiers modifiers;
        std::optional<std::string> copied;
        bool captured;
    };
    // Runs from byte 2 of "alpha" to byte 2 of "beta", so the copied text is "pha", a line break
    // and "be".
    const tb::TerminalSelection across{tb::TerminalSelection::Selected{{1, 2}, {2, 2}}};
    // Copying and capturing are separate results. Ctrl+C in the focused pane is captured even when
    // an empty selection leaves nothing to copy, whereas with Shift held, or in a pane without
    // focus, the key is left for others to handle.
    const Case cases[] = {
        {"ctrl+c", true, across, keyboard::Key::character("c"), {.control = true}, "pha\nbe", true},
        {"ctrl+shift+c",
         true,
         across,
         keyboard::Key::character("C"),
         {.shift = true, .control = true},
         std::nullopt,
         false},
        {"another pane was pressed last",
         false,
         across,
         keyboard::Key::character("c"),
         {.control = true},
         std::nullopt,
         false},
        {"empty selection",
         true,
         tb::TerminalSelection{tb::TerminalSelection::Selected{{1, 2}, {1, 2}}},
         keyboard::Key::character("c"),
         {.control = true},
         std::nullopt,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set directly rather than by a press, because a press would also replace the selection
        // under test.
        state_.focused = c.focused;
        selection_ = c.selection;
        const PaneOutcome out = send(canvas::KeyPressed{c.key, c.modifiers});
        EXPECT_EQ(out.copy, c.copied);
        EXPECT_EQ(out.capture, c.captured);
    }
}

// The press hits row 2 at offset 3 and the move hits row 1 at offset 1. Start and end are kept in
// text order, so the moving point becomes the start, while anchor still holds the press point.
TEST_F(TerminalPaneTest, DraggingUpwardKeepsThePressPointAsTheEnd) {
    buffer_ =
        testing::terminal_rows({testing::terminal_line("first"), testing::terminal_line("second")});
    lay_out();
    EXPECT_TRUE(send(canvas::ButtonPressed{canvas::MouseButton::Left}, at(3, 180)).capture);
    const PaneOutcome dragged = send(canvas::CursorMoved{at(1, 160)}, at(1, 160));
    // The selection is cut into the row's spans at layout, so a changed selection needs a new
    // layout before it can be drawn.
    EXPECT_TRUE(dragged.relayout);
    EXPECT_EQ(selection_, (tb::TerminalSelection{tb::TerminalSelection::Selecting{
                              .anchor = {2, 3}, .start = {1, 1}, .end = {2, 3}}}));
    send(canvas::ButtonReleased{canvas::MouseButton::Left}, at(1, 160));
    EXPECT_EQ(tb::collect_terminal_rows(*buffer_, selection_), "irst\nsec");
}

// Selecting cuts a row's spans anew; the row keeps its layout and shows the new cut.
TEST_F(TerminalPaneTest, KeepsTheLayoutOfARowWhoseSelectionChanges) {
    buffer_ = testing::terminal_rows({testing::terminal_line("abcdefghij")});
    using Selection = tb::TerminalSelection;
    // The row is ten single-byte characters, so byte offsets and columns agree. An end of {2, 0}
    // lies past this row and selects through its last column: from offset 5 that gives columns 5
    // to 10.
    const struct {
        Selection selection;
        /// Selected columns [first, end); none when equal.
        int first;
        int end;
    } steps[] = {
        {{Selection::Selected{{1, 2}, {1, 4}}}, 2, 4},
        {{Selection::Selected{{1, 1}, {1, 7}}}, 1, 7},
        {{Selection::Selecting{{1, 0}, {1, 0}, {2, 0}}}, 0, 10},
        {{Selection::Selected{{1, 5}, {2, 0}}}, 5, 10},
        {{Selection::None{}}, 0, 0},
    };
    lay_out();
    const TerminalParagraph* kept = state_.rows[0].parts.front().paragraph.get();
    for (const auto& step : steps) {
        // Packs both columns into one number for the failure message: columns 2 to 4 show as 204.
        SCOPED_TRACE(step.first * 100 + step.end);
        selection_ = step.selection;
        lay_out();
        // Only the spans may change with the selection. The same pointer shows that the row wasn't
        // laid out again.
        EXPECT_EQ(state_.rows[0].parts.front().paragraph.get(), kept);
        const std::vector<Rectangle> boxes = selection_boxes();
        if (step.first == step.end) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        // Both edges are rounded to whole pixels on their own, so the test compares the right edge
        // and not a rounded width.
        EXPECT_EQ(boxes[0].x, std::round(static_cast<float>(step.first) * char_width_));
        EXPECT_EQ(boxes[0].x + boxes[0].width,
                  std::round(static_cast<float>(step.end) * char_width_));
    }
}

// Laying out a long row costs its length: scrolling away and back takes its earlier layout,
// for the few long rows left lately, and lets go of older ones.
TEST_F(TerminalPaneTest, ScrollingBackToALongRowTakesItsEarlierLayout) {
    std::string long_text;
    // Adds ten bytes at a time, so the text ends at the threshold or less than ten bytes above it,
    // just enough to count as a long row.
    while (long_text.size() < kLongRowBytes) {
        long_text += "déjà vu ";
    }
    buffer_ = testing::terminal_rows({});
    // One more long row than the spare list may hold, so that leaving them all pushes one out.
    for (std::size_t i = 0; i <= kSpareRows; ++i) {
        tb::terminal_buffer_push(*buffer_, testing::terminal_line(long_text));
        tb::end_line(*buffer_);
    }
    // Enough short rows below to fill the pane without a long one.
    for (int i = 0; i < 12; ++i) {
        tb::terminal_buffer_push(*buffer_, testing::terminal_line("short"));
        tb::end_line(*buffer_);
    }
    // Weak pointers observe the layouts without keeping them alive; shared ones would hide whether
    // the pane had let go of them.
    std::vector<std::weak_ptr<TerminalParagraph>> first_layouts;
    for (std::uint64_t row = 1; row <= kSpareRows + 1; ++row) {
        lay_out_at(row);
        // A long row fills the view by itself, so each step of this loop scrolls the previous long
        // row out.
        ASSERT_EQ(state_.rows.size(), 1u);
        first_layouts.push_back(state_.rows[0].parts.back().paragraph);
    }
    lay_out_at(buffer_->total);
    // Ten lines fit and eleven rows are laid out. The twelve short rows cover that, so no long row
    // is in view and all of them have been left.
    ASSERT_EQ(state_.rows.size(), 11u);
    // kSpareRows + 1 long rows have been left by now, and the one left longest ago is dropped.
    EXPECT_TRUE(first_layouts[0].expired());
    // Stops at row 2, since the layout of row 1 is gone. Row numbers start at 1 and the vector at
    // 0, hence row - 1.
    for (std::uint64_t row = kSpareRows + 1; row >= 2; --row) {
        lay_out_at(row);
        EXPECT_EQ(state_.rows[0].parts.back().paragraph, first_layouts[row - 1].lock())
            << "row " << row;
    }
    EXPECT_LE(state_.spare.size(), kSpareRows);
}

// A long row is laid out and drawn a section at a time, only where it shows. In its middle,
// each drawn piece is hit at the bytes it shows, and a drag over a section's edge selects and
// highlights every line it passed, on both sides of the edge.
TEST_F(TerminalPaneTest, HitsAndSelectsTheMiddleOfALongRowAcrossASectionsEdge) {
    std::string text;
    while (text.size() < 4 * kLongRowBytes) {
        text += "déjà vu ";
    }
    const std::vector<std::uint64_t> sections = row_sections(text);
    ASSERT_GT(sections.size(), 10u);
    buffer_ = testing::terminal_rows({testing::terminal_line(text)});
    TerminalPane view = pane();
    view.scrolled = true;
    view.anchor = 1;
    // First into the middle, anywhere; then with the bottom edge five lines under the top of
    // the section shown lowest.
    view.lines_below = terminal_pane_row_lines(view, state_, spans_, kBounds.width, 1) / 2;
    terminal_pane_layout(view, state_, spans_, {kBounds.width, kBounds.height});
    ASSERT_EQ(state_.rows.size(), 1u);
    const RowLayout& row = state_.rows.front();
    ASSERT_FALSE(row.parts.empty());
    // A copy, because the next layout replaces the rows that the reference above points into.
    const RowPart lowest = row.parts.back();
    ASSERT_GT(lowest.section, 0u);
    view.lines_below = row.line_count - lowest.first_line - 5;
    terminal_pane_layout(view, state_, spans_, {kBounds.width, kBounds.height});
    ASSERT_EQ(state_.rows.size(), 1u);
    // Laid out where it shows: the sections either side of the edge, and not the others.
    const std::vector<RowPart>& parts = state_.rows.front().parts;
    ASSERT_GE(parts.size(), 2u);
    EXPECT_LE(parts.size(), 4u);
    // No spans were built for the first section or for one near the row's end, which shows that
    // scrolling into the middle doesn't build the whole row.
    EXPECT_EQ(built_row_spans(spans_, *buffer_, 1, 0), nullptr);
    EXPECT_EQ(built_row_spans(spans_, *buffer_, 1, sections.size() - 2), nullptr);
    const std::uint64_t edge = sections[lowest.section];

    canvas::RecordingFrame frame({kBounds.width, kBounds.height});
    terminal_pane_draw(view, state_, frame, kBounds, kBounds);
    std::vector<std::pair<std::uint64_t, float>> lines; // (offset hit, top) of each line shown
    for (const auto& [piece, corner] : testing::drawn_texts(frame)) {
        // The sections laid out can reach beyond the view, so lines that start above or below it
        // are skipped.
        if (corner.y < 0 || corner.y >= kBounds.height) continue;
        // 0.3 of a column is nearer the first character's start than its end, so the hit should be
        // the offset of the piece's first byte.
        const auto hit = terminal_pane_hit_test(state_, kBounds.height,
                                                {corner.x + 0.3f * char_width_, corner.y + 2});
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->row, 1u);
        EXPECT_EQ(text.substr(hit->offset, piece.size()), piece) << "at " << corner.y;
        lines.emplace_back(hit->offset, corner.y);
    }
    ASSERT_GE(lines.size(), 8u);
    // Pairs compare by offset first, so this puts the lines in text order whatever order they were
    // drawn in.
    std::sort(lines.begin(), lines.end());
    ASSERT_LT(lines.front().first, edge);
    ASSERT_GE(lines.back().first, edge);
    // The line starting at the edge starts a display line of its own.
    EXPECT_TRUE(std::ranges::any_of(lines, [&](const auto& line) { return line.first == edge; }));

    // Pressed at the second line shown, released on the last but one.
    const float top = lines[1].second;
    const float bottom = lines[lines.size() - 2].second;
    send(canvas::ButtonPressed{canvas::MouseButton::Left}, at(2, top));
    send(canvas::CursorMoved{at(3, bottom)}, at(3, bottom));
    send(canvas::ButtonReleased{canvas::MouseButton::Left}, at(3, bottom));
    // The expected range is taken from hit tests at the same two points, so the test doesn't
    // depend on where the lines happen to wrap.
    const std::uint64_t from = terminal_pane_hit_test(state_, kBounds.height, at(2, top))->offset;
    const std::uint64_t to = terminal_pane_hit_test(state_, kBounds.height, at(3, bottom))->offset;
    ASSERT_LT(from, edge);
    ASSERT_GT(to, edge);
    EXPECT_EQ(tb::collect_terminal_rows(*buffer_, selection_), text.substr(from, to - from));
    // The drag changed only the selection. This layout cuts the spans to match, and the drawing
    // below relies on it.
    terminal_pane_layout(view, state_, spans_, {kBounds.width, kBounds.height});
    canvas::RecordingFrame selected({kBounds.width, kBounds.height});
    terminal_pane_draw(view, state_, selected, kBounds, kBounds);
    std::vector<float> highlighted;
    for (const auto& command : selected.commands()) {
        const auto* fill = std::get_if<canvas::RecordingFrame::Fill>(&command);
        if (!fill || std::get<element::Color>(fill->paint) != look_.selection) continue;
        highlighted.push_back(std::get<canvas::Path::Rect>(fill->path.segments().front()).bounds.y);
    }
    std::sort(highlighted.begin(), highlighted.end());
    // A line can have more than one box, so equal tops are merged to count lines and not boxes.
    highlighted.erase(std::unique(highlighted.begin(), highlighted.end()), highlighted.end());
    // The drag leaves out the first and the last line shown: with ten lines, the second to the
    // ninth are highlighted, which makes eight.
    EXPECT_EQ(highlighted.size(), lines.size() - 2);
    ASSERT_FALSE(highlighted.empty());
    EXPECT_EQ(highlighted.front(), std::min(top, bottom));
    EXPECT_EQ(highlighted.back(), std::max(top, bottom));
}

// The link covers bytes 0 to 2 and the selection bytes 2 to 4, so the two meet at column 2 without
// overlapping.
TEST_F(TerminalPaneTest, DrawsTheSelectionOverTheSelectedTextAndUnderlinesLinks) {
    buffer_ = testing::terminal_rows({testing::terminal_link_line("abcdef", 0, 2)});
    selection_.state = tb::TerminalSelection::Selected{{1, 2}, {1, 4}};
    lay_out();
    canvas::RecordingFrame frame({400, 200});
    terminal_pane_draw(pane(), state_, frame, kBounds, kBounds);
    std::vector<Rectangle> selection_quads;
    std::vector<Rectangle> thin_quads;
    for (const auto& command : frame.commands()) {
        const auto* fill = std::get_if<canvas::RecordingFrame::Fill>(&command);
        if (!fill) continue;
        const auto& segment = std::get<canvas::Path::Rect>(fill->path.segments().front());
        if (std::get<element::Color>(fill->paint) == look_.selection) {
            selection_quads.push_back(segment.bounds);
        }
        // Height 1 tells the underline apart from the selection box.
        if (segment.bounds.height == 1) thin_quads.push_back(segment.bounds);
    }
    // Boxes are snapped to whole pixels, so neighbours meet without a seam.
    ASSERT_EQ(selection_quads.size(), 1u);
    EXPECT_EQ(selection_quads[0].x, std::round(2 * char_width_));
    EXPECT_EQ(selection_quads[0].width, std::round(4 * char_width_) - std::round(2 * char_width_));
    EXPECT_EQ(selection_quads[0].y, 180);
    // One underline under "ab", at the baseline offset of a 14-pixel font in a 20-pixel line.
    ASSERT_EQ(thin_quads.size(), 1u);
    // A 14-pixel font in a 20-pixel line leaves 3 pixels above it. 180 + 3 + 14 - 1.12 = 195.88,
    // which rounds to 196.
    EXPECT_EQ(thin_quads[0].y, std::round(180 + 3 + 14 - 14 * 0.08f));
    EXPECT_EQ(thin_quads[0].width, std::round(2 * char_width_));
}

TEST_F(TerminalPaneTest, KeepsParagraphsOfUnchangedRowsAsOutputArrives) {
    buffer_ = testing::terminal_rows({testing::terminal_line("old")});
    lay_out();
    const TerminalParagraph* kept = state_.rows[0].parts.front().paragraph.get();
    tb::terminal_buffer_push(*buffer_, testing::terminal_line("new"));
    lay_out();
    ASSERT_EQ(state_.rows.size(), 2u);
    // Rows are stored from the bottom up: the new row takes index 0 and the old one moves to index
    // 1 with the same paragraph.
    EXPECT_EQ(state_.rows[1].parts.front().paragraph.get(), kept);
}

} // namespace
} // namespace tarvex_ui::widgets::terminal_pane
