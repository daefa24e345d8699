/*
 * Splits each span of a row into up to three pieces, before, inside and after the selection, in a
 * new list, so the shared base list stays as it was.
 */
#include "widgets/terminal_pane/spans/selection_spans.hpp"

#include "terminal_text/utf8_text.hpp"

#include <algorithm>

namespace tarvex_ui::widgets::terminal_pane::spans {

SelectionSpans build_terminal_spans(const SpanList& base, std::uint64_t start, std::uint64_t end) {
    using tarvex_toolkit::element::Span;
    auto cut = std::make_shared<std::vector<Span>>();
    SelectionSpans out;
    std::uint64_t at = 0;
    for (const Span& span : *base) {
        const std::uint64_t size = span.text.size();
        // A bound outside the span clamps to its nearer edge: in a span over bytes 10 to 15, 12
        // gives 2 and 40 gives 5.
        const auto local = [&](std::uint64_t bound) {
            const std::uint64_t inside = std::clamp(bound, at, at + size) - at;
            return static_cast<std::uint64_t>(
                tarvex_records::terminal_text::floor_char_boundary(span.text, inside));
        };
        const std::uint64_t from = local(start);
        const std::uint64_t to = std::max(from, local(end));
        const auto push = [&](std::uint64_t a, std::uint64_t b) {
            if (a >= b) return;
            Span part = span;
            part.text = span.text.substr(a, b - a);
            cut->push_back(std::move(part));
        };
        push(0, from);
        // Taken before the push, the size is the selected piece's index; indices ascend, as
        // draw_part's binary search needs.
        if (from < to) out.selected.push_back(cut->size());
        push(from, to);
        push(to, size);
        at += size;
    }
    out.spans = std::move(cut);
    return out;
}

} // namespace tarvex_ui::widgets::terminal_pane::spans
