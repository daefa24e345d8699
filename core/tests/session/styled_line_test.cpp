#include "session/styled_line.hpp"

#include "session/styled_line_printers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_core::session {
namespace {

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
const Style kBlue{.fg = Color::Ansi{4, false}};
const Style kPlain{};

StyledLine line_of(std::string text, std::vector<StyleSpan> spans,
                   std::vector<LinkSpan> links = {}) {
    return StyledLine{
        .text = std::move(text), .spans = std::move(spans), .links = std::move(links)};
}

LinkTarget url(std::string text) { return LinkTarget::Url{SharedText(std::move(text))}; }

TEST(StyledLineFromText, KeepsTabAndDropsOtherControls) {
    struct Case {
        std::string input;
        std::string text;
    };
    const Case kCases[] = {
        {"", ""},
        {"a\tb\x07"
         "c\rd\xC2\x85"
         "e",
         "a\tbcde"},
        {"del\x7F!", "del!"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"bad\xFFtext", "bad\xEF\xBF\xBDtext"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.input);
        const StyledLine line = styled_line_from_text(c.input, Color::Echo{});
        EXPECT_EQ(line.text, c.text);
        ASSERT_EQ(line.spans.size(), 1u);
        EXPECT_EQ(line.spans[0],
                  (StyleSpan{Style{Color::Echo{}, Color::DefaultBackground{}}, 0, c.text.size()}));
        EXPECT_TRUE(line.links.empty());
        EXPECT_FALSE(line.raw.has_value());
    }
}

TEST(StyledLineConcat, ShiftsTheSecondLinesRunsAndJoinsRaw) {
    StyledLine first = line_of("abc", {{kRed, 0, 3}});
    StyledLine second =
        line_of("defgh", {{kPlain, 0, 2}, {kBlue, 2, 5}}, {{url("http://a"), 1, 2}});
    const StyledLine joined = styled_line_concat(first, second);
    EXPECT_EQ(joined.text, "abcdefgh");
    EXPECT_EQ(span_ranges(joined), (std::vector<Range>{{0, 3}, {3, 5}, {5, 8}}));
    EXPECT_EQ(joined.spans[2].style, kBlue);
    EXPECT_EQ(link_ranges(joined), (std::vector<Range>{{4, 5}}));
    EXPECT_FALSE(joined.raw.has_value());

    second.raw = "\x1B[34mdefgh";
    EXPECT_EQ(styled_line_concat(first, second).raw, "\x1B[34mdefgh");
    first.raw = "abc";
    EXPECT_EQ(styled_line_concat(first, second).raw, "abc\x1B[34mdefgh");
}

TEST(StyledLineReplaceRange, SplitsCoveringSpansAndShiftsTheRest) {
    const StyledLine line = line_of("abcdef", {{kPlain, 0, 6}}, {{url("http://x"), 3, 6}});
    struct Case {
        std::uint64_t start;
        std::uint64_t end;
        std::string text;
        std::string expected_text;
        std::vector<Range> spans;
        std::vector<Range> links;
    };
    const Case kCases[] = {
        {2, 4, "XYZ", "abXYZef", {{0, 2}, {2, 5}, {5, 7}}, {{5, 7}}},
        {2, 4, "", "abef", {{0, 2}, {2, 4}}, {{2, 4}}},
        {100, 200, "!", "abcdef!", {{0, 6}, {6, 7}}, {{3, 6}}},
        {0, 6, "new", "new", {{0, 3}}, {}},
        {4, 2, "_", "abcd_ef", {{0, 4}, {4, 5}, {5, 7}}, {{3, 4}, {5, 7}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expected_text);
        const StyledLine out = styled_line_replace_range(line, c.start, c.end, c.text, kRed);
        EXPECT_EQ(out.text, c.expected_text);
        EXPECT_EQ(span_ranges(out), c.spans);
        EXPECT_EQ(link_ranges(out), c.links);
    }
    const StyledLine out = styled_line_replace_range(line, 2, 4, "XYZ", kRed);
    EXPECT_EQ(out.spans[1].style, kRed);
    EXPECT_EQ(out.spans[2].style, kPlain);
}

TEST(StyledLineReplaceRange, NeverCutsACharacter) {
    // "é" is two bytes at [1, 3); offsets inside it move back to its start.
    const StyledLine line = styled_line_from_text("a\xC3\xA9z", Color::DefaultForeground{});
    const StyledLine out = styled_line_replace_range(line, 2, 2, "-", kRed);
    EXPECT_EQ(out.text, "a-\xC3\xA9z");
    const StyledLine bad = styled_line_replace_range(line, 1, 1, "\xE2\x82", kRed);
    EXPECT_EQ(bad.text, "a\xEF\xBF\xBD\xC3\xA9z");
}

TEST(StyledLineRestyle, CutsTheRangeOutOfExistingSpans) {
    const StyledLine line = line_of("abcdef", {{kPlain, 0, 6}});
    EXPECT_EQ(styled_line_restyle(line, 3, 3, kRed), line);
    EXPECT_EQ(styled_line_restyle(line, 9, 12, kRed), line);

    const StyledLine out = styled_line_restyle(line, 1, 4, kRed);
    EXPECT_EQ(span_ranges(out), (std::vector<Range>{{0, 1}, {1, 4}, {4, 6}}));
    EXPECT_EQ(out.spans[1].style, kRed);

    const StyledLine two = line_of("abcdef", {{kPlain, 0, 2}, {kBlue, 2, 4}, {kPlain, 4, 6}});
    const StyledLine over = styled_line_restyle(two, 1, 5, kRed);
    EXPECT_EQ(span_ranges(over), (std::vector<Range>{{0, 1}, {1, 5}, {5, 6}}));
}

} // namespace
} // namespace tarvex_core::session
