#include "widgets/terminal_pane/row_spans.hpp"

#include "terminal_text/utf8_text.hpp"

#include <algorithm>
#include <cassert>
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

/// Whether a view holds one of `entry`'s lists.
bool is_held(const RowSpans::Entry& entry) {
    return std::ranges::any_of(entry.spans,
                               [](const SpanList& spans) { return spans.use_count() > 1; });
}

} // namespace

SpanList line_spans(const session::StyledLine& line, const ResolveColor& resolve,
                    std::uint64_t from, std::uint64_t to) {
    const std::uint64_t size = line.text.size();
    to = std::min(to, size);
    from = std::min(from, to);
    auto spans = std::make_shared<std::vector<element::Span>>();
    if (from == 0 && to == size) spans->reserve(line.spans.size() + line.links.size());
    // Runs are in text order: those that end before the range are passed by a search, so a
    // section of a long row costs its own runs.
    const auto first =
        std::partition_point(line.spans.begin(), line.spans.end(),
                             [from](const session::StyleSpan& run) { return run.end <= from; });
    // Runs are expected to cover the text; any byte they leave out is still shown, in the
    // default colours, so offsets into the pieces stay offsets into the text.
    std::uint64_t covered = from;
    for (auto run = first; run != line.spans.end() && covered < to; ++run) {
        const std::uint64_t start = std::clamp(run->start, covered, to);
        const std::uint64_t end = std::clamp(run->end, start, to);
        if (covered < start) append_pieces(*spans, line, covered, start, {}, resolve);
        if (start < end) append_pieces(*spans, line, start, end, run->style, resolve);
        covered = end;
    }
    if (covered < to || spans->empty()) append_pieces(*spans, line, covered, to, {}, resolve);
    return spans;
}

std::vector<std::uint64_t> row_sections(std::string_view text) {
    // How far back from a section's end a space is looked for.
    constexpr std::size_t kSpaceSought = 256;
    std::vector<std::uint64_t> bounds{0};
    for (std::uint64_t start = 0;
         text.size() >= kLongRowBytes && text.size() - start > kSectionBytes;) {
        const std::uint64_t limit = start + kSectionBytes;
        const std::size_t space = text.substr(limit - kSpaceSought, kSpaceSought).rfind(' ');
        start = space == std::string_view::npos
                    ? tarvex_records::terminal_text::floor_char_boundary(text, limit)
                    : limit - kSpaceSought + space + 1;
        bounds.push_back(start);
    }
    bounds.push_back(text.size());
    return bounds;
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

RowSpans::Entry& row_spans_entry(RowSpans& cache, const tb::TerminalBuffer& buffer,
                                 std::uint64_t row_index) {
    const tb::TerminalRow& row = *tb::find_row(buffer, row_index);
    RowSpans::Entry& entry = cache.rows[row_index];
    if (!entry.bounds.empty() && built_from(entry, row.line)) return entry;
    entry = {.line = row.line, .bounds = row_sections(row.line->text), .build = ++cache.builds};
    entry.spans.resize(entry.bounds.size() - 1);
    entry.lines.assign(entry.bounds.size() - 1, 0);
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
        const bool in_use = index == row_index || is_held(found->second);
        if (index >= oldest && in_use) {
            cache.built.emplace_back(index, build);
            ++held;
            continue;
        }
        cache.rows.erase(found);
    }
    return entry;
}

const SpanList& row_spans_of(RowSpans& cache, const tb::TerminalBuffer& buffer,
                             std::uint64_t row_index, const ResolveColor& resolve,
                             std::size_t section) {
    RowSpans::Entry& entry = row_spans_entry(cache, buffer, row_index);
    assert(section < entry.spans.size());
    SpanList& spans = entry.spans[section];
    if (spans) return spans;
    // Paging through a long row keeps the lists of the sections the views hold, not of every
    // section passed on the way.
    for (SpanList& other : entry.spans) {
        if (other.use_count() == 1) other = nullptr;
    }
    spans = line_spans(*tb::find_row(buffer, row_index)->line, resolve, entry.bounds[section],
                       entry.bounds[section + 1]);
    return spans;
}

const RowSpans::Entry* built_row_entry(const RowSpans& cache, const tb::TerminalBuffer& buffer,
                                       std::uint64_t row_index) {
    const tb::TerminalRow* row = tb::find_row(buffer, row_index);
    if (!row) return nullptr;
    const auto found = cache.rows.find(row_index);
    if (found == cache.rows.end() || !built_from(found->second, row->line)) return nullptr;
    return &found->second;
}

const SpanList* built_row_spans(const RowSpans& cache, const tb::TerminalBuffer& buffer,
                                std::uint64_t row_index, std::size_t section) {
    const RowSpans::Entry* entry = built_row_entry(cache, buffer, row_index);
    if (!entry || section >= entry->spans.size() || !entry->spans[section]) return nullptr;
    return &entry->spans[section];
}

} // namespace tarvex_ui::widgets::terminal_pane
