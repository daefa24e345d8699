/*
 * Checks how build_terminal_spans cuts a row's styled spans where a byte range begins and ends. A
 * two-span row goes in with several ranges, and the test compares the text of the resulting pieces
 * and the indexes of those inside the range.
 */
#include "widgets/terminal_pane/spans/selection_spans.hpp"

#include "element/element.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tarvex_ui::widgets::terminal_pane::spans {
namespace {

namespace element = tarvex_toolkit::element;

TEST(BuildTerminalSpans, CutsSpansAtTheSelectionOnCharacterBoundaries) {
    element::Span red = element::span("ab");
    red.color = element::Color::rgb(1, 0, 0);
    element::Span blue = element::span("cdé"); // é is bytes 4..6 of the row
    blue.color = element::Color::rgb(0, 0, 1);
    const auto base =
        std::make_shared<const std::vector<element::Span>>(std::vector<element::Span>{red, blue});
    constexpr auto kEnd = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* name;
        std::uint64_t start;
        std::uint64_t end;
        std::vector<std::string> pieces;
        std::vector<std::size_t> selected;
    };
    // Range 1..3 cuts "ab" at 1 and "cdé" after its first byte, so pieces 1 and 2 are selected. In
    // 3..5 the end falls inside é and moves back to 4, which leaves "d" alone selected.
    const Case cases[] = {
        {"across both spans", 1, 3, {"a", "b", "c", "dé"}, {1, 2}},
        {"inside the multi-byte character", 3, 5, {"ab", "c", "d", "é"}, {2}},
        {"to the end of the row", 4, kEnd, {"ab", "cd", "é"}, {2}},
        {"empty", 2, 2, {"ab", "cdé"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SelectionSpans cut = build_terminal_spans(base, c.start, c.end);
        std::vector<std::string> pieces;
        for (const element::Span& span : *cut.spans) {
            pieces.push_back(span.text);
        }
        EXPECT_EQ(pieces, c.pieces);
        EXPECT_EQ(cut.selected, c.selected);
    }
    // Each piece keeps the look of the span it was cut from.
    EXPECT_EQ((*build_terminal_spans(base, 1, 3).spans)[2].color, blue.color);
}

} // namespace
} // namespace tarvex_ui::widgets::terminal_pane::spans
