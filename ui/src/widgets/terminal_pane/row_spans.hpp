#pragma once

#include "canvas/paragraph_style.hpp"
#include "element/node.hpp"
#include "session/styled_line.hpp"
#include "terminal_buffer/terminal_buffer.hpp"
#include "widgets/terminal_pane/terminal_look.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarvex_ui::widgets::terminal_pane {

/// The rich-text pieces of one row in text order. They cover the row's text exactly, so a
/// byte offset into the joined pieces is a byte offset into the row's text. Built once per
/// line and look, then shared by the views' paragraphs (GUI thread only).
using SpanList = tarvex_toolkit::canvas::ParagraphSpans;

/// Span lists a pane keeps for rows none of its layouts hold: a few screens' worth, so paging
/// back through the scrollback does not keep a list for every row it passed.
inline constexpr std::size_t kSpanListsKept = 1024;

/// A row at least this long costs about a millisecond to lay out; it is laid out, and its
/// pieces built, a section at a time, and only the sections in view.
inline constexpr std::size_t kLongRowBytes = 64 * 1024;
/// How long a long row's sections are, at most. Each starts a display line of its own.
inline constexpr std::size_t kSectionBytes = 16 * 1024;

/// The pieces of `line`, split at its style runs and links, in the colours `resolve` gives;
/// only those of bytes [from, to) when given.
[[nodiscard]] SpanList line_spans(const tarvex_core::session::StyledLine& line,
                                  const ResolveColor& resolve, std::uint64_t from = 0,
                                  std::uint64_t to = std::numeric_limits<std::uint64_t>::max());
/// Where the sections of a row of `text` start, then its end: one section for a row under
/// `kLongRowBytes`; else sections of `kSectionBytes` or a little less, each cut after a space
/// where one is near its end, so a forced line start falls where wrapping might put one, and
/// never inside a character.
[[nodiscard]] std::vector<std::uint64_t> row_sections(std::string_view text);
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
        /// Where each section starts, then the row's end (`row_sections`).
        std::vector<std::uint64_t> bounds{};
        /// Each section's list, built when the section is first shown.
        std::vector<SpanList> spans{};
        /// Display lines of each section when laid out at `lines_width`; 0 for one not laid
        /// out there yet.
        std::vector<std::uint64_t> lines{};
        float lines_width = 0;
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
/// The entry of kept row `row_index` of `buffer`, made afresh (its sections found, no list
/// built) when the row holds another line than it was made for. Past `kSpanListsKept` entries,
/// the oldest whose lists no one else holds is given back (a view holds those of the rows it
/// lays out); the row makes it again when next shown. Valid until the next call.
RowSpans::Entry& row_spans_entry(RowSpans& cache, const terminal_buffer::TerminalBuffer& buffer,
                                 std::uint64_t row_index);
/// The span list of section `section` of kept row `row_index` (a short row's only one),
/// built with `resolve` on first use.
const SpanList& row_spans_of(RowSpans& cache, const terminal_buffer::TerminalBuffer& buffer,
                             std::uint64_t row_index, const ResolveColor& resolve,
                             std::size_t section = 0);
/// The entry made for kept row `row_index` as it is now; null when there is none.
[[nodiscard]] const RowSpans::Entry* built_row_entry(const RowSpans& cache,
                                                     const terminal_buffer::TerminalBuffer& buffer,
                                                     std::uint64_t row_index);
/// The list built for section `section` of kept row `row_index` as it is now; null when there
/// is none.
[[nodiscard]] const SpanList* built_row_spans(const RowSpans& cache,
                                              const terminal_buffer::TerminalBuffer& buffer,
                                              std::uint64_t row_index, std::size_t section = 0);

} // namespace tarvex_ui::widgets::terminal_pane
