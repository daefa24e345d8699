/*
 * Applies edit operations to styled lines and checks the text, style runs and link runs of the
 * result. Fixed cases start from one small two-colour line with a link across the colour change,
 * so the expected offsets can be worked out by hand. A long random sequence then feeds each result
 * into the next edit and checks what must hold for any line. An operation takes a shared line and
 * returns another, leaving its input as it was.
 */
#include "session/line_operation.hpp"

#include "session/styled_line_printers.hpp"
#include "terminal_text/utf8_text.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tarvex_core::session {

using tarvex_platform::text::is_valid_utf8;
using tarvex_records::terminal_text::Color;
using tarvex_records::terminal_text::SharedText;
using tarvex_records::terminal_text::Style;
namespace {

// Holds offsets alone, so a test can compare where runs lie without spelling out styles or
// targets. The defaulted equality is what lets EXPECT_EQ compare whole vectors of these.
struct Range {
    std::uint64_t start;
    std::uint64_t end;
    bool operator==(const Range&) const = default;
};

std::vector<Range> span_ranges(const StyledLine& line) {
    std::vector<Range> ranges;
    for (const StyleSpan& span : line.spans)
        ranges.push_back({span.start, span.end});
    return ranges;
}

std::vector<Range> link_ranges(const StyledLine& line) {
    std::vector<Range> ranges;
    for (const LinkSpan& link : line.links)
        ranges.push_back({link.start, link.end});
    return ranges;
}

const Style kRed{.fg = Color::Ansi{1, false}};
const Style kGreen{.fg = Color::Ansi{2, false}};

SharedLine shared(StyledLine line) { return std::make_shared<const StyledLine>(std::move(line)); }

SharedLine red_green_line() {
    // "redgreen": red [0, 3), green [3, 8), a link over "dgr" [2, 5).
    return shared(StyledLine{.text = "redgreen",
                             .spans = {{kRed, 0, 3}, {kGreen, 3, 8}},
                             .links = {{LinkTarget::Url{SharedText("http://x")}, 2, 5}}});
}

TEST(LineOperationApply, InsertReplaceAndHighlightUseTheirStyles) {
    const SharedLine line = red_green_line();
    // The empty range 3, 3 removes nothing, so the two new bytes push the green run from [3, 8) to
    // [5, 10). The new run stays separate from it although both are green.
    const SharedLine inserted =
        line_operation_apply(LineOperation::Insert{kGreen, SharedText("++"), 3, 3}, line);
    EXPECT_EQ(inserted->text, "red++green");
    EXPECT_EQ(span_ranges(*inserted), (std::vector<Range>{{0, 3}, {3, 5}, {5, 10}}));
    EXPECT_EQ(inserted->spans[1].style, kGreen);

    // Replace carries no style of its own. The new text comes out red here, although the text it
    // replaces was green.
    const SharedLine replaced =
        line_operation_apply(LineOperation::Replace{SharedText("GREEN"), 3, 8}, line);
    EXPECT_EQ(replaced->text, "redGREEN");
    EXPECT_EQ(replaced->spans.back().style, kRed);

    // Highlighting [0, 2) cuts the red run in two and recolours the first part; text and later
    // runs keep their offsets.
    const SharedLine highlighted =
        line_operation_apply(LineOperation::Highlight{kGreen, 0, 2}, line);
    EXPECT_EQ(span_ranges(*highlighted), (std::vector<Range>{{0, 2}, {2, 3}, {3, 8}}));
    EXPECT_EQ(highlighted->spans[0].style, kGreen);
    EXPECT_EQ(line->text, "redgreen") << "the shared input is never changed";
}

TEST(LineOperationApply, ReplaceOnALineWithoutSpansUsesTheDefaultPair) {
    // An empty line has no run to take a style from, so the default foreground and background pair
    // is used.
    const SharedLine out =
        line_operation_apply(LineOperation::Replace{SharedText("x"), 0, 0}, shared({}));
    ASSERT_EQ(out->spans.size(), 1u);
    EXPECT_EQ(out->spans[0].style,
              (Style{Color::DefaultForeground{false}, Color::DefaultBackground{}}));
}

TEST(LineOperationApply, RemoveCutsSpansAndLinks) {
    struct Case {
        std::uint64_t start;
        std::uint64_t end;
        std::string text;
        std::vector<Range> spans;
        std::vector<Range> links;
    };
    // Removing [1, 4) drops "edg": red keeps [0, 1), green moves to [1, 5), and of the link just
    // byte 4 is left, now at [1, 2). An end past the text counts as the end of the text, and a
    // line emptied this way has no runs at all. A start after the end, as in 5 to 3, changes
    // nothing.
    const Case kCases[] = {
        {0, 8, "", {}, {}},
        {0, 100, "", {}, {}},
        {1, 4, "rreen", {{0, 1}, {1, 5}}, {{1, 2}}},
        {3, 5, "redeen", {{0, 3}, {3, 6}}, {{2, 3}}},
        {5, 3, "redgreen", {{0, 3}, {3, 8}}, {{2, 5}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const SharedLine out =
            line_operation_apply(LineOperation::Remove{c.start, c.end}, red_green_line());
        EXPECT_EQ(out->text, c.text);
        EXPECT_EQ(span_ranges(*out), c.spans);
        EXPECT_EQ(link_ranges(*out), c.links);
    }
}

TEST(LineOperationApply, SpliceColoursEachSegmentAndMergesEqualLinks) {
    const LinkTarget north = LinkTarget::ServerCommand{SharedText("north")};
    // The first two segments share a target but differ in colour, so they need two style runs and
    // one link run.
    auto segments = std::make_shared<std::vector<SpliceSegment>>(std::vector<SpliceSegment>{
        {.text = "go ", .link = north},
        {.text = "north", .link = north, .fg = Color::Rgb{1, 2, 3}},
        {.text = "!"},
    });
    const SharedLine out =
        line_operation_apply(LineOperation::Splice{segments, 3, 8}, red_green_line());
    EXPECT_EQ(out->text, "redgo north!");
    // The base style is green, the style in effect at offset 3.
    EXPECT_EQ(span_ranges(*out), (std::vector<Range>{{0, 3}, {3, 6}, {6, 11}, {11, 12}}));
    EXPECT_EQ(out->spans[1].style, kGreen);
    // The segment's own foreground comes with the default background. Segments without a colour
    // use the base style on either side of it.
    EXPECT_EQ(out->spans[2].style, (Style{Color::Rgb{1, 2, 3}, Color::DefaultBackground{}}));
    EXPECT_EQ(out->spans[3].style, kGreen);
    // The old link [2, 5) loses the part inside the spliced range and keeps [2, 3). The new one
    // covers "go north", [3, 11), as a single run.
    EXPECT_EQ(link_ranges(*out), (std::vector<Range>{{2, 3}, {3, 11}}));
    EXPECT_EQ(out->links[1].target, north);
}

TEST(LineOperationApply, PlainSpliceEqualsReplacingTheRange) {
    // Two segments with neither colour nor link must join into one run, or the result would differ
    // from inserting "abcd" as one text. Green is passed to the insert because it is the style at
    // offset 4.
    auto segments = std::make_shared<std::vector<SpliceSegment>>(
        std::vector<SpliceSegment>{{.text = "ab"}, {.text = "cd"}});
    const SharedLine line = red_green_line();
    const SharedLine spliced = line_operation_apply(LineOperation::Splice{segments, 4, 6}, line);
    const SharedLine replaced =
        line_operation_apply(LineOperation::Insert{kGreen, SharedText("abcd"), 4, 6}, line);
    EXPECT_EQ(*spliced, *replaced);
}

// Random operations with random offsets, inside characters and past the end included, must
// keep every line valid UTF-8 with sorted, in-range runs.
TEST(LineOperationApply, RandomEditsKeepLinesWellFormed) {
    // The seed is fixed, and the operations below draw their random values inside braces, which
    // C++ evaluates from left to right. The sequence therefore repeats from run to run; in call
    // parentheses the order would be unspecified.
    std::mt19937 random(20240611);
    // Characters of one to four bytes, so a random offset often falls inside one, and an empty
    // piece, which makes empty texts more frequent.
    const std::string pieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", " ", ""};
    const auto random_text = [&] {
        std::string text;
        const int count = static_cast<int>(random() % 6);
        for (int i = 0; i < count; ++i)
            text += pieces[random() % std::size(pieces)];
        return text;
    };
    // Offsets run from 0 to 39, which reaches past the end of shorter lines. Start and end are
    // drawn separately, so reversed ranges occur as well.
    const auto random_offset = [&] { return std::uint64_t{random() % 40}; };
    SharedLine line = shared(styled_line_from_text("h\xC3\xA9llo w\xE2\x82\xACrld", Color::Warn{}));
    for (int step = 0; step < 5000; ++step) {
        // A starting value that does not get applied: each branch of the switch, the default
        // included, assigns another operation.
        LineOperation operation = LineOperation::Remove{0, 0};
        switch (random() % 5) {
        case 0:
            operation = LineOperation::Insert{kRed, SharedText(random_text()), random_offset(),
                                              random_offset()};
            break;
        case 1:
            operation =
                LineOperation::Replace{SharedText(random_text()), random_offset(), random_offset()};
            break;
        case 2:
            operation = LineOperation::Highlight{kGreen, random_offset(), random_offset()};
            break;
        case 3:
            // The end lies between 0 and 9, so many of these ranges are reversed and remove
            // nothing, which keeps the line from running empty.
            operation = LineOperation::Remove{random_offset(), random_offset() / 4};
            break;
        default:
            operation = LineOperation::Splice{
                std::make_shared<std::vector<SpliceSegment>>(std::vector<SpliceSegment>{
                    {.text = random_text(), .link = LinkTarget::Url{SharedText("http://a")}},
                    {.text = random_text(), .fg = Color::Output{}}}),
                random_offset(), random_offset()};
        }
        line = line_operation_apply(std::move(operation), line);
        // Trims once per step, so a line grown by a long splice can stay above 30 bytes for some
        // steps. The cut at 10 may itself fall inside a character, and the checks below cover its
        // result too.
        if (line->text.size() > 30) line = line_operation_apply(LineOperation::Remove{0, 10}, line);
        ASSERT_TRUE(is_valid_utf8(line->text)) << "step " << step;
        // Style runs may be empty here, so they are checked for range and for starts that never go
        // backwards.
        std::uint64_t last_start = 0;
        for (const StyleSpan& span : line->spans) {
            ASSERT_LE(span.start, span.end);
            ASSERT_LE(span.end, line->text.size());
            ASSERT_GE(span.start, last_start);
            last_start = span.start;
        }
        std::uint64_t last_end = 0;
        for (const LinkSpan& link : line->links) {
            ASSERT_LT(link.start, link.end);
            ASSERT_LE(link.end, line->text.size());
            // Links may touch, since a start equal to the previous end passes, but they must not
            // overlap.
            ASSERT_GE(link.start, last_end) << "links overlap at step " << step;
            last_end = link.end;
        }
    }
}

} // namespace
} // namespace tarvex_core::session
