/*
 * Dispatches on the kind of a queued edit and builds the edited line. Insertions, replacements and
 * restyling go straight to the styled-line helpers, while removal works out the spans here and
 * borrows a helper for the links. A splice inserts its joined text in one style, then lays colours
 * and links over it segment by segment.
 */
#include "session/line_operation.hpp"

#include "terminal_text/utf8_text.hpp"
#include "variant/overloaded.hpp"

#include <algorithm>

namespace tarvex_core::session {

using tarvex_platform::text::to_valid_utf8_lossy;
using tarvex_records::terminal_text::floor_char_boundary;
using tarvex_records::terminal_text::Style;
namespace {

StyledLine remove_range(const StyledLine& line, std::uint64_t start, std::uint64_t end) {
    const std::size_t c = floor_char_boundary(line.text, start);
    // An end before the start is raised to c, so r becomes 0 instead of wrapping round and no text
    // is lost.
    const std::size_t p = std::max(c, floor_char_boundary(line.text, end));
    const std::uint64_t r = p - c;
    StyledLine out;
    out.text.reserve(line.text.size() - r);
    out.text.append(line.text, 0, c).append(line.text, p);
    out.spans.reserve(line.spans.size());
    for (const StyleSpan& span : line.spans) {
        const std::uint64_t a = span.start;
        const std::uint64_t b = span.end;
        // This test has to come first: with [2, 5) removed, a span [3, 4) would otherwise reach
        // the last branch and end at 1, before its start.
        if (a >= c && b <= p) continue;
        if (a >= p) {
            out.spans.push_back({span.style, a - r, b - r});
        } else if (b <= c) {
            out.spans.push_back(span);
        } else if (a < c) {
            // With [2, 5) removed, [0, 8) becomes [0, 5), and [0, 4), which ends inside the cut,
            // becomes [0, 2).
            out.spans.push_back({span.style, a, b > p ? b - r : c});
        } else {
            out.spans.push_back({span.style, c, b - r});
        }
    }
    // The links are cut exactly as by a replacement with nothing.
    out.links = styled_line_replace_range(line, c, p, "", Style{}).links;
    out.raw = line.raw;
    return out;
}

// Takes the last span that starts at or before the offset and ignores where it ends, so the spans
// must be in start order. An offset in a gap or past the last span gets the style before it.
Style style_at(const StyledLine& line, std::size_t offset) {
    Style base;
    for (const StyleSpan& span : line.spans) {
        if (span.start <= offset) base = span.style;
    }
    return base;
}

StyledLine splice(const StyledLine& line, const LineOperation::Splice& operation) {
    static const std::vector<SpliceSegment> kNoSegments;
    // Null segments count as none, so the splice just deletes its range.
    const std::vector<SpliceSegment>& segments =
        operation.segments ? *operation.segments : kNoSegments;
    const std::size_t c = floor_char_boundary(line.text, operation.start);
    const Style base = style_at(line, c);

    // Invalid UTF-8 is replaced per segment, so each segment's length matches what is
    // inserted for it.
    std::vector<std::string> texts;
    texts.reserve(segments.size());
    std::string joined;
    for (const SpliceSegment& segment : segments) {
        texts.push_back(to_valid_utf8_lossy(segment.text));
        joined += texts.back();
    }
    StyledLine out = styled_line_replace_range(line, c, operation.end, joined, base);

    std::optional<std::size_t> last_added;
    std::uint64_t at = c;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const SpliceSegment& segment = segments[i];
        const std::uint64_t length = texts[i].size();
        const Style style{.fg = segment.fg.value_or(base.fg), .bg = segment.bg.value_or(base.bg)};
        if (style != base) out = styled_line_restyle(out, at, at + length, style);
        if (segment.link && length > 0) {
            // Touching segments with equal targets share one link: two of 2 bytes each from offset
            // 4 give [4, 6), then [4, 8). An empty segment between them does not break the link,
            // as `at` stays put.
            if (last_added && out.links[*last_added].end == at &&
                out.links[*last_added].target == *segment.link) {
                out.links[*last_added].end = at + length;
            } else {
                out.links.push_back({*segment.link, at, at + length});
                last_added = out.links.size() - 1;
            }
        }
        at += length;
    }
    // New links were appended behind those further right in the line. Sorting waits until the loop
    // is done because it would invalidate `last_added`.
    std::stable_sort(out.links.begin(), out.links.end(),
                     [](const LinkSpan& a, const LinkSpan& b) { return a.start < b.start; });
    return out;
}

StyledLine apply(const LineOperation& operation, const StyledLine& line) {
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](const LineOperation::Insert& insert) {
                return styled_line_replace_range(line, insert.start, insert.end, insert.text.view(),
                                                 insert.style);
            },
            [&](const LineOperation::Replace& replace) {
                const Style style = line.spans.empty() ? Style{} : line.spans.front().style;
                return styled_line_replace_range(line, replace.start, replace.end,
                                                 replace.text.view(), style);
            },
            [&](const LineOperation::Highlight& highlight) {
                return styled_line_restyle(line, highlight.start, highlight.end, highlight.style);
            },
            [&](const LineOperation::Remove& remove) {
                return remove_range(line, remove.start, remove.end);
            },
            [&](const LineOperation::Splice& operation) { return splice(line, operation); },
        },
        operation.value);
}

} // namespace

SharedLine line_operation_apply(LineOperation operation, const SharedLine& line) {
    static const StyledLine kEmptyLine;
    // A null line is edited as an empty one.
    return std::make_shared<const StyledLine>(apply(operation, line ? *line : kEmptyLine));
}

} // namespace tarvex_core::session
