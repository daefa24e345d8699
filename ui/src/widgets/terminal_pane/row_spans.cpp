#include "widgets/terminal_pane/row_spans.hpp"

#include <algorithm>
#include <variant>
#include <vector>

namespace tarvex_ui::widgets::terminal_pane {

namespace {

namespace session = tarvex_core::session;
namespace element = tarvex_toolkit::element;
namespace tb = terminal_buffer;
using session::SharedLine;

/// A link piece without a background of its own is tinted with its text colour.
constexpr float kLinkTintAlpha = 0.14f;

/// Appends the pieces of [start, end) in `style`, split at the line's links.
void append_pieces(std::vector<element::Span>& out, const session::StyledLine& line,
                   std::uint64_t start, std::uint64_t end,
                   const tarvex_records::terminal_text::Style& style, const ResolveColor& resolve) {
    const std::string_view text = line.text;
    const auto piece = [&](std::uint64_t from, std::uint64_t to, bool link) {
        out.push_back(terminal_span_entry(text.substr(from, to - from), style, link, resolve));
    };
    if (line.links.empty() || start == end) {
        piece(start, end, false);
        return;
    }
    std::uint64_t cursor = start;
    for (const session::LinkSpan& link : line.links) {
        if (link.end <= cursor) continue;
        if (link.start >= end) break;
        if (cursor < link.start) piece(cursor, link.start, false);
        const std::uint64_t to = std::min(end, link.end);
        piece(std::max(cursor, link.start), to, true);
        cursor = to;
    }
    if (cursor < end) piece(cursor, end, false);
}

/// Whether `entry` was built from `line` itself (not from a line since freed and another made
/// at the same address: the weak pointer keeps the first one's control block).
bool built_from(const RowSpans::Entry& entry, const SharedLine& line) {
    return !entry.line.owner_before(line) && !line.owner_before(entry.line);
}

} // namespace

SpanList line_spans(const session::StyledLine& line, const ResolveColor& resolve) {
    auto spans = std::make_shared<std::vector<element::Span>>();
    spans->reserve(line.spans.size() + line.links.size());
    // Runs are expected to cover the text; any byte they leave out is still shown, in the
    // default colours, so offsets into the pieces stay offsets into the text.
    const std::uint64_t size = line.text.size();
    std::uint64_t covered = 0;
    for (const session::StyleSpan& run : line.spans) {
        const std::uint64_t start = std::clamp(run.start, covered, size);
        const std::uint64_t end = std::clamp(run.end, start, size);
        if (covered < start) append_pieces(*spans, line, covered, start, {}, resolve);
        if (start < end) append_pieces(*spans, line, start, end, run.style, resolve);
        covered = end;
    }
    if (covered < size || spans->empty()) append_pieces(*spans, line, covered, size, {}, resolve);
    return spans;
}

element::Span terminal_span_entry(std::string_view piece,
                                  const tarvex_records::terminal_text::Style& style, bool link,
                                  const ResolveColor& resolve) {
    element::Span span;
    span.text = std::string(piece);
    span.color = resolve(style.fg);
    if (!std::holds_alternative<tarvex_records::terminal_text::Color::DefaultBackground>(
            style.bg.value)) {
        span.highlight = resolve(style.bg);
    } else if (link) {
        element::Color tint = *span.color;
        tint.a = kLinkTintAlpha;
        span.highlight = tint;
    }
    span.underline = link;
    return span;
}

void row_spans_refresh(RowSpans& cache, std::uint64_t generation) {
    if (generation == cache.generation) return;
    cache.rows.clear();
    cache.built.clear();
    cache.generation = generation;
}

const SpanList& row_spans_of(RowSpans& cache, const tb::TerminalBuffer& buffer,
                             std::uint64_t row_index, const ResolveColor& resolve) {
    const tb::TerminalRow& row = *tb::find_row(buffer, row_index);
    RowSpans::Entry& entry = cache.rows[row_index];
    if (entry.spans && built_from(entry, row.line)) return entry.spans;
    entry = {.line = row.line, .spans = line_spans(*row.line, resolve), .build = ++cache.builds};
    cache.built.emplace_back(row_index, entry.build);
    // A list still held elsewhere frees nothing when dropped: it waits its turn again. Rows
    // gone from the buffer go whether held or not.
    const std::uint64_t oldest = tb::oldest_row_index(buffer);
    for (std::size_t held = 0; cache.built.size() > kSpanListsKept && held < cache.built.size();) {
        const auto [index, build] = cache.built.front();
        cache.built.pop_front();
        const auto found = cache.rows.find(index);
        // Built again since: a later turn stands for it.
        if (found == cache.rows.end() || found->second.build != build) continue;
        const bool in_use = index == row_index || found->second.spans.use_count() > 1;
        if (index >= oldest && in_use) {
            cache.built.emplace_back(index, build);
            ++held;
            continue;
        }
        cache.rows.erase(found);
    }
    return entry.spans;
}

const SpanList* built_row_spans(const RowSpans& cache, const tb::TerminalBuffer& buffer,
                                std::uint64_t row_index) {
    const tb::TerminalRow* row = tb::find_row(buffer, row_index);
    if (!row) return nullptr;
    const auto found = cache.rows.find(row_index);
    if (found == cache.rows.end() || !found->second.spans ||
        !built_from(found->second, row->line)) {
        return nullptr;
    }
    return &found->second.spans;
}

} // namespace tarvex_ui::widgets::terminal_pane
