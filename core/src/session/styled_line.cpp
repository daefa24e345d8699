/*
 * Builds styled lines and derives new ones by joining, replacing or recolouring, keeping the byte
 * offsets of spans and links in step with the text. Text for a new line loses its control
 * characters first, because its span is measured on the cleaned text. The two editing functions
 * pass their offsets through clamp_range, cut the runs that cross the range, append the new span
 * last and sort the spans again. A replacement cuts links as well, while a restyle copies them
 * unchanged.
 */
#include "session/styled_line.hpp"

#include "terminal_text/utf8_text.hpp"

#include <algorithm>

namespace tarvex_core::session {

using tarvex_platform::text::append_utf8;
using tarvex_platform::text::is_valid_utf8;
using tarvex_platform::text::to_valid_utf8_lossy;
using tarvex_records::terminal_text::Color;
using tarvex_records::terminal_text::floor_char_boundary;
using tarvex_records::terminal_text::kReplacementText;
using tarvex_records::terminal_text::Style;
using tarvex_records::terminal_text::Utf8Decoder;
namespace {

struct ByteRange {
    std::size_t start;
    std::size_t end;
};

// Scripts pass offsets of their own: clamp them to the text, move them back onto a
// character boundary and turn a reversed range into an empty one, so no edit can cut a
// character in two.
ByteRange clamp_range(std::string_view text, std::uint64_t start, std::uint64_t end) {
    // Both ends move back, so a range can grow or vanish: in a text of one two-byte character, [1,
    // 2) becomes [0, 2) and [0, 1) becomes empty.
    const std::size_t from = floor_char_boundary(text, start);
    return {from, std::max(from, floor_char_boundary(text, end))};
}

bool is_removed_control(char32_t c) { return (c < 0x20 && c != U'\t') || (c >= 0x7F && c <= 0x9F); }

// Must answer true for every text that without_controls would alter, because a false answer copies
// the text as it is.
bool needs_cleaning(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (byte < 0x20 && byte != '\t') return true;
        if (byte == 0x7F) return true;
        // U+0080 to U+009F are encoded as C2 80 to C2 9F.
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<std::uint8_t>(text[i + 1]) <= 0x9F) {
            // A second byte below 80 also ends up here; that is malformed UTF-8, which needs
            // cleaning too.
            return true;
        }
    }
    return !is_valid_utf8(text);
}

std::string without_controls(std::string_view text) {
    if (!needs_cleaning(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    Utf8Decoder decoder;
    const auto emit = [&out](char32_t c) {
        if (!is_removed_control(c)) append_utf8(out, c);
    };
    for (const char byte : text)
        decoder.feed(static_cast<std::uint8_t>(byte), emit);
    // A text that ends inside a character leaves the decoder waiting, so the unfinished bytes
    // become a replacement character here instead of vanishing.
    if (decoder.abandon()) out += kReplacementText;
    return out;
}

void sort_by_start(auto& runs) {
    std::stable_sort(runs.begin(), runs.end(),
                     [](const auto& a, const auto& b) { return a.start < b.start; });
}

} // namespace

StyledLine styled_line_from_text(std::string_view text, Color fg) {
    StyledLine line;
    line.text = without_controls(text);
    // An empty text still gets one span, [0, 0).
    line.spans.push_back({.style = {.fg = fg}, .start = 0, .end = line.text.size()});
    return line;
}

StyledLine styled_line_concat(const StyledLine& first, const StyledLine& second) {
    // With a first text of 3 bytes, a run [0, 2) of the second becomes [3, 5). Runs that meet at
    // the seam stay separate, even in the same style.
    const std::uint64_t shift = first.text.size();
    StyledLine line;
    line.text.reserve(first.text.size() + second.text.size());
    line.text = first.text;
    line.text += second.text;
    line.spans.reserve(first.spans.size() + second.spans.size());
    line.spans = first.spans;
    for (const StyleSpan& span : second.spans) {
        line.spans.push_back({span.style, span.start + shift, span.end + shift});
    }
    line.links.reserve(first.links.size() + second.links.size());
    line.links = first.links;
    for (const LinkSpan& link : second.links) {
        line.links.push_back({link.target, link.start + shift, link.end + shift});
    }
    // A line without raw adds nothing here, so the joined raw then covers the other line alone.
    if (first.raw || second.raw) line.raw = first.raw.value_or("") + second.raw.value_or("");
    return line;
}

StyledLine styled_line_replace_range(const StyledLine& line, std::uint64_t start, std::uint64_t end,
                                     std::string_view text, const Style& style) {
    const auto [c, p] = clamp_range(line.text, start, end);
    const std::string inserted = to_valid_utf8_lossy(text);
    const std::size_t n = inserted.size();
    // Everything behind the range moves by n + c - p, which may be negative.
    const auto shifted = [&](std::uint64_t offset) { return offset + n + c - p; };

    StyledLine out;
    out.text.reserve(line.text.size() - (p - c) + n);
    out.text.append(line.text, 0, c).append(inserted).append(line.text, p);
    out.spans.reserve(line.spans.size() + 2);
    // A span across the whole range leaves a piece on each side: with the numbers above, [0, 6)
    // becomes [0, 2) and [5, 7), and the new span [2, 5) fills the gap. A span inside the range
    // disappears.
    for (const StyleSpan& span : line.spans) {
        if (span.start < c)
            out.spans.push_back({span.style, span.start, std::min<std::uint64_t>(c, span.end)});
        if (p < span.end) {
            out.spans.push_back(
                {span.style, shifted(std::max<std::uint64_t>(span.start, p)), shifted(span.end)});
        }
    }
    if (n > 0) out.spans.push_back({style, c, c + n});
    sort_by_start(out.spans);
    for (const LinkSpan& link : line.links) {
        if (link.start < c && link.start < link.end) {
            out.links.push_back({link.target, link.start, std::min<std::uint64_t>(c, link.end)});
        }
        if (p < link.end) {
            const std::uint64_t from = shifted(std::max<std::uint64_t>(link.start, p));
            const std::uint64_t to = shifted(link.end);
            // Fails only for a link that was already empty, which is not carried over.
            if (from < to) out.links.push_back({link.target, from, to});
        }
    }
    out.raw = line.raw;
    return out;
}

StyledLine styled_line_restyle(const StyledLine& line, std::uint64_t start, std::uint64_t end,
                               const Style& style) {
    const auto [s, e] = clamp_range(line.text, start, end);
    if (s >= e) return line;
    StyledLine out;
    out.text = line.text;
    out.links = line.links;
    out.raw = line.raw;
    out.spans.reserve(line.spans.size() + 2);
    for (const StyleSpan& span : line.spans) {
        // A span that ends at s or starts at e merely touches the range and is kept whole.
        if (span.end <= s || span.start >= e) {
            out.spans.push_back(span);
            continue;
        }
        // Restyling [3, 6) of a span [0, 10) keeps [0, 3) and [6, 10); the sort then moves the new
        // span between them.
        if (span.start < s) out.spans.push_back({span.style, span.start, s});
        if (span.end > e) out.spans.push_back({span.style, e, span.end});
    }
    out.spans.push_back({style, s, e});
    sort_by_start(out.spans);
    return out;
}

} // namespace tarvex_core::session
