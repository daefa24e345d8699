#pragma once

#include "canvas/paragraph_style.hpp"
#include "element/node.hpp"
#include "session/styled_line.hpp"
#include "terminal_buffer/terminal_buffer.hpp"
#include "widgets/terminal_pane/terminal_look.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tarvex_ui::widgets::terminal_pane {

/// The rich-text pieces of one row in text order. They cover the row's text exactly, so a
/// byte offset into the joined pieces is a byte offset into the row's text. Built once per
/// line and look, then shared by the views' paragraphs (GUI thread only).
using SpanList = tarvex_toolkit::canvas::ParagraphSpans;

/// Span lists a pane keeps for rows none of its layouts hold: a few screens' worth, so paging
/// back through the scrollback does not keep a list for every row it passed.
inline constexpr std::size_t kSpanListsKept = 1024;

/// The pieces of `line`, split at its style runs and links, in the colours `resolve` gives.
[[nodiscard]] SpanList line_spans(const tarvex_core::session::StyledLine& line,
                                  const ResolveColor& resolve);
/// One piece of a row: its text, colour, background highlight and link underline.
[[nodiscard]] tarvex_toolkit::element::Span
terminal_span_entry(std::string_view piece, const tarvex_core::session::Style& style, bool link,
                    const ResolveColor& resolve);

/// The span lists one pane's views built for the rows of its buffer, by row index. The views
/// of a split pane share it, so a row shown in both has one list and the views can hand each
/// other its layout. Owned by the pane's state; the buffer knows nothing of it.
struct RowSpans {
    struct Entry {
        /// The line the list was built from: a row whose line was replaced, or a new row that
        /// took the index of a dropped one, builds its list again.
        std::weak_ptr<const tarvex_core::session::StyledLine> line;
        SpanList spans;
        /// Which build of this row the entry is, so an older turn in `built` passes it by.
        std::uint64_t build = 0;
    };
    /// The look generation the lists were built for.
    std::uint64_t generation = 0;
    std::unordered_map<std::uint64_t, Entry> rows{};
    /// (row index, build) in the order the lists were built, oldest first.
    std::deque<std::pair<std::uint64_t, std::uint64_t>> built{};
    std::uint64_t builds = 0;
};

/// Forgets every list when `generation` differs from the one they were built for.
void row_spans_refresh(RowSpans& cache, std::uint64_t generation);
/// The span list of kept row `row_index` of `buffer`, built with `resolve` on first use. Past
/// `kSpanListsKept` built lists, the oldest that no one else holds is given back (a view holds
/// those of the rows it lays out); the row builds it again when next shown.
const SpanList& row_spans_of(RowSpans& cache, const terminal_buffer::TerminalBuffer& buffer,
                             std::uint64_t row_index, const ResolveColor& resolve);
/// The list built for kept row `row_index` as it is now; null when there is none.
[[nodiscard]] const SpanList* built_row_spans(const RowSpans& cache,
                                              const terminal_buffer::TerminalBuffer& buffer,
                                              std::uint64_t row_index);

} // namespace tarvex_ui::widgets::terminal_pane
