/*
 * Checks how a terminal row becomes styled pieces, how a long row is cut into sections, and how
 * the built pieces are cached per row. The line tests call line_spans directly on handmade lines
 * and compare text, underline and highlight. The cache tests fill a buffer through updates, set a
 * look generation, and then use row_spans_of to build or fetch a list and built_row_spans to look
 * without building. They compare list pointers, since the same pointer means the list was reused
 * and not rebuilt.
 */
#include "widgets/terminal_pane/row_spans.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_ui::widgets::terminal_pane {
namespace {

namespace session = tarvex_core::session;
namespace element = tarvex_toolkit::element;
namespace tb = terminal_buffer;
using session::runtime::BufferUpdate;
using session::runtime::BufferUpdateKind;

session::SharedLine line(std::string text) {
    return std::make_shared<const session::StyledLine>(session::styled_line_from_text(
        text, tarvex_records::terminal_text::Color::DefaultForeground{}));
}

// Leaves the row open, so later text joins it: "open" followed by " more" reads "open more".
BufferUpdate append(std::string text) { return {BufferUpdateKind::Append, 0, line(text)}; }
// Finishes the row with this text, so the next update starts a new row.
BufferUpdate append_to(std::string text) { return {BufferUpdateKind::AppendTo, 3, line(text)}; }

// Gives each ANSI index its own red level, so an expected colour can be read off the index: index
// 4 becomes 0.4. The default background is transparent, which lets the tests tell a run without a
// background from one with a colour.
element::Color resolve(const tarvex_records::terminal_text::Color& color) {
    if (const auto* ansi = std::get_if<tarvex_records::terminal_text::Color::Ansi>(&color.value)) {
        return element::Color::rgb(ansi->index / 10.0, 0, 0);
    }
    if (std::holds_alternative<tarvex_records::terminal_text::Color::DefaultBackground>(
            color.value)) {
        return element::Color::transparent();
    }
    return element::Color::white();
}

// Joins the pieces in order, so a lost, repeated or misplaced byte shows up as a different string.
std::string joined(const SpanList& spans) {
    std::string text;
    for (const element::Span& span : *spans) {
        text += span.text;
    }
    return text;
}

/// `text` with runs "ab" red on default and "cdef" colour 2 on colour 4, and a link over "bcd".
session::StyledLine two_runs_and_a_link(std::string text) {
    session::StyledLine made;
    made.text = std::move(text);
    // Both run and link ranges are half-open byte offsets. The link over 1 to 4 starts inside the
    // first run and ends inside the second, so it forces a cut within each of them.
    made.spans = {{{tarvex_records::terminal_text::Color::Ansi{1},
                    tarvex_records::terminal_text::Color::DefaultBackground{}},
                   0,
                   2},
                  {{tarvex_records::terminal_text::Color::Ansi{2},
                    tarvex_records::terminal_text::Color::Ansi{4}},
                   2,
                   6}};
    made.links = {
        {session::LinkTarget::ServerCommand{tarvex_records::terminal_text::SharedText("look")}, 1,
         4}};
    return made;
}

// The cuts fall at bytes 1, 2 and 4, from the link's start, the change of run and the link's end.
// Only "b" is both linked and without a background, so it alone gets a faint tint of its own text
// colour; "cd" keeps the background of its run and shows the link by its underline.
TEST(LineSpans, SplitsStyleRunsAtLinksAndTintsLinksWithoutBackground) {
    const session::StyledLine made = two_runs_and_a_link("abcdef");
    const SpanList spans = line_spans(made, resolve);
    struct Piece {
        std::string text;
        bool underline;
        std::optional<element::Color> highlight;
    };
    const element::Color red = element::Color::rgb(0.1, 0, 0);
    const std::vector<Piece> expected = {
        {"a", false, std::nullopt},
        {"b", true, element::Color::rgba(red.r, red.g, red.b, 0.14)},
        {"cd", true, element::Color::rgb(0.4, 0, 0)},
        {"ef", false, element::Color::rgb(0.4, 0, 0)},
    };
    // Stops the test on a wrong count, because the loop indexes both lists by the same number.
    ASSERT_EQ(spans->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ((*spans)[i].text, expected[i].text);
        EXPECT_EQ((*spans)[i].underline, expected[i].underline);
        EXPECT_EQ((*spans)[i].highlight.has_value(), expected[i].highlight.has_value());
        if (expected[i].highlight) {
            EXPECT_EQ(std::get<element::Color>(*(*spans)[i].highlight), *expected[i].highlight);
        }
    }
}

TEST(LineSpans, TextOutsideEveryRunIsStillShown) {
    // The single run covers bytes 2 to 4, which leaves unstyled text both before and after it.
    session::StyledLine made;
    made.text = "xxabyy";
    made.spans = {{{tarvex_records::terminal_text::Color::Ansi{1},
                    tarvex_records::terminal_text::Color::DefaultBackground{}},
                   2,
                   4}};
    EXPECT_EQ(joined(line_spans(made, resolve)), "xxabyy");
}

// A section's pieces are the whole row's, cut at its edges: the same text, styles and links.
TEST(LineSpans, ARangeGivesThePiecesOfItsBytesOnly) {
    // "gh" lies outside every run.
    const session::StyledLine made = two_runs_and_a_link("abcdefgh");
    const SpanList whole = line_spans(made, resolve);
    // Tries every range of the eight bytes, including empty ones and those that begin or end
    // inside a run or the link. From 1 to 5, for example, the text must be "bcde".
    for (std::uint64_t from = 0; from <= made.text.size(); ++from) {
        for (std::uint64_t to = from; to <= made.text.size(); ++to) {
            SCOPED_TRACE(::testing::Message() << from << " to " << to);
            const SpanList part = line_spans(made, resolve, from, to);
            EXPECT_EQ(joined(part), made.text.substr(from, to - from));
            // Each byte keeps the look it has in the whole row's pieces; an empty range is one
            // empty piece, as an empty row is.
            std::uint64_t at = from;
            for (const element::Span& piece : *part) {
                if (piece.text.empty()) continue;
                std::uint64_t start = 0;
                for (const element::Span& span : *whole) {
                    // Finds the piece of the whole row that holds the byte at which this piece
                    // starts; `at` and `start` are both offsets into the full row.
                    if (at >= start && at < start + span.text.size()) {
                        EXPECT_EQ(piece.color, span.color);
                        EXPECT_EQ(piece.highlight, span.highlight);
                        EXPECT_EQ(piece.underline, span.underline);
                    }
                    start += span.text.size();
                }
                at += piece.text.size();
            }
        }
    }
}

TEST(RowSections, CutALongRowAfterASpaceNearEachSectionsEndOrAtACharacter) {
    struct Case {
        const char* name;
        std::string text;
        /// Where each section but the first starts is a character's start, and after a space.
        bool after_spaces;
    };
    std::string words;
    // Each repeat is 10 bytes, as the two accented letters take two bytes each, so byte offsets
    // and character counts differ here too.
    while (words.size() < kLongRowBytes + 3 * kSectionBytes / 2) {
        words += "déjà vu ";
    }
    // Three-byte characters and no space: cut at a character's start.
    std::string wide;
    while (wide.size() < kLongRowBytes + 100) {
        wide += "€";
    }
    // The first two rows are below the long-row length and must stay in one section, the second by
    // a single byte. The other two are long, one with spaces to cut after and one without.
    const Case cases[] = {
        {"a short row", "a short row", false},
        {"just short of long", std::string(kLongRowBytes - 1, 'x'), false},
        {"words", words, true},
        {"no spaces", wide, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bounds include both ends of the row, so neighbouring entries delimit a section and
        // an uncut row gives exactly two.
        const std::vector<std::uint64_t> bounds = row_sections(c.text);
        ASSERT_GE(bounds.size(), 2u);
        EXPECT_EQ(bounds.front(), 0u);
        EXPECT_EQ(bounds.back(), c.text.size());
        if (c.text.size() < kLongRowBytes) {
            EXPECT_EQ(bounds.size(), 2u);
            continue;
        }
        // The division gives the full sections, one more holds the rest, and the list has one more
        // bound than sections.
        EXPECT_EQ(bounds.size(), c.text.size() / kSectionBytes + 2);
        // Only the inner bounds are checked: the last section holds what is left and may be far
        // shorter than the lower limit below.
        for (std::size_t i = 1; i + 1 < bounds.size(); ++i) {
            EXPECT_GT(bounds[i], bounds[i - 1]);
            EXPECT_LE(bounds[i] - bounds[i - 1], kSectionBytes);
            // A cut may move back from the full section size to find a good place, but by fewer
            // than 300 bytes.
            EXPECT_GT(bounds[i] - bounds[i - 1], kSectionBytes - 300);
            // In UTF-8 a byte of the form 10xxxxxx continues a character. The euro sign is E2 82
            // AC, so a cut before 82 or AC would split it and fail here.
            EXPECT_NE(static_cast<unsigned char>(c.text[bounds[i]]) & 0xC0, 0x80);
            if (c.after_spaces) {
                EXPECT_EQ(c.text[bounds[i] - 1], ' ');
            }
        }
    }
}

TEST(RowSpans, ARowKeepsItsListUntilItsLineOrTheLookChanges) {
    tb::TerminalBuffer buffer = tb::terminal_buffer_new(10);
    // Row indexes start at 1: "kept" is the finished row 1 and "open" the still open row 2.
    tb::apply_buffer_update(buffer, append_to("kept"));
    tb::apply_buffer_update(buffer, append("open"));
    RowSpans cache;
    row_spans_refresh(cache, 7);
    const SpanList kept = row_spans_of(cache, buffer, 1, resolve);
    // Built once, then shared until the palette changes.
    EXPECT_EQ(row_spans_of(cache, buffer, 1, resolve).get(), kept.get());
    // Refreshing with the same generation must leave the lists in place; a different number, as at
    // the end of this test, drops them.
    row_spans_refresh(cache, 7);
    EXPECT_EQ(built_row_spans(cache, buffer, 1)->get(), kept.get());

    // Each way the row under an index gets another line builds the list again.
    struct Case {
        const char* name;
        std::function<void(tb::TerminalBuffer&)> change;
        std::string shown;
    };
    // The cases run in order on one buffer, each starting from the row the last one left: "open"
    // grows to "open more", is replaced by "other", and loses its first two bytes to become "her".
    // Reordering them changes the expected texts.
    const Case cases[] = {
        {"the open row grows",
         [](tb::TerminalBuffer& b) { tb::apply_buffer_update(b, append(" more")); }, "open more"},
        {"the open row is dropped and a new row takes its index",
         [](tb::TerminalBuffer& b) {
             tb::apply_buffer_update(b, {BufferUpdateKind::DropOpenLine, 0, nullptr});
             tb::apply_buffer_update(b, append_to("other"));
         },
         "other"},
        {"a line operation edits the row",
         [](tb::TerminalBuffer& b) {
             tb::terminal_buffer_apply_line_operation(b, 2, session::LineOperation::Remove{0, 2});
         },
         "her"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Holding the old list keeps its memory in use, so the new list cannot get the same
        // address and the pointer comparison below means something.
        const SpanList before = row_spans_of(cache, buffer, 2, resolve);
        c.change(buffer);
        // Looked up before row_spans_of runs, since that call would build the new list and hide
        // whether the old one was still being offered.
        EXPECT_EQ(built_row_spans(cache, buffer, 2), nullptr);
        const SpanList after = row_spans_of(cache, buffer, 2, resolve);
        EXPECT_NE(after.get(), before.get());
        EXPECT_EQ(joined(after), c.shown);
    }
    // Changes to row 2 must not cost row 1 its list.
    EXPECT_EQ(row_spans_of(cache, buffer, 1, resolve).get(), kept.get());

    // A new look forgets every list.
    row_spans_refresh(cache, 8);
    EXPECT_EQ(built_row_spans(cache, buffer, 1), nullptr);
    EXPECT_EQ(cache.generation, 8u);
}

TEST(RowSpans, KeepsTheListsOfABoundedNumberOfRowsNoOneElseHolds) {
    constexpr std::uint64_t kRows = kSpanListsKept + 500;
    // The buffer's limit equals the number of rows added, so row 1 is still there when its list is
    // looked up at the end.
    tb::TerminalBuffer buffer = tb::terminal_buffer_new(kRows);
    for (std::uint64_t i = 1; i <= kRows; ++i) {
        tb::apply_buffer_update(buffer, append_to("row " + std::to_string(i)));
    }
    RowSpans cache;
    // Held here as a pane holds the rows it laid out.
    const SpanList first = row_spans_of(cache, buffer, 1, resolve);
    const SpanList second = row_spans_of(cache, buffer, 2, resolve);
    for (std::uint64_t i = 3; i <= kRows; ++i) {
        (void)row_spans_of(cache, buffer, i, resolve);
    }
    std::size_t with_lists = 0;
    for (std::uint64_t i = 1; i <= kRows; ++i) {
        // This lookup does not build, so counting leaves the cache as it was.
        with_lists += built_row_spans(cache, buffer, i) ? 1 : 0;
    }
    EXPECT_EQ(with_lists, kSpanListsKept);
    // The held lists stay, the oldest of the others were given back, the newest are kept.
    EXPECT_EQ(built_row_spans(cache, buffer, 1)->get(), first.get());
    EXPECT_EQ(built_row_spans(cache, buffer, 2)->get(), second.get());
    EXPECT_EQ(built_row_spans(cache, buffer, 3), nullptr);
    // The two held lists count towards the limit, which leaves room for kSpanListsKept - 2 others.
    // With 500 rows more than the limit, rows 3 to 502 have lost their lists and 503 is the oldest
    // unheld row that still has one.
    EXPECT_EQ(built_row_spans(cache, buffer, kRows - kSpanListsKept + 2), nullptr);
    EXPECT_NE(built_row_spans(cache, buffer, kRows - kSpanListsKept + 3), nullptr);
    // Shown again, a row builds its pieces again.
    const SpanList again = row_spans_of(cache, buffer, 3, resolve);
    ASSERT_EQ(again->size(), 1u);
    EXPECT_EQ(again->front().text, "row 3");
}

} // namespace
} // namespace tarvex_ui::widgets::terminal_pane
