#pragma once

#include "element/node.hpp"
#include "session/line_operation.hpp"
#include "session/runtime/buffer_update.hpp"
#include "session/styled_line.hpp"
#include "terminal_buffer/terminal_selection.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_ui::terminal_buffer {

/// Scrollback rows kept when the setting is 0 or unset.
inline constexpr std::uint64_t kDefaultScrollbackRows = 100000;

/// The rich-text pieces of one row in text order. They cover the row's text exactly, so a
/// byte offset into the joined pieces is a byte offset into the row's text. Built once per
/// line and palette, then shared with the panes' paragraph cache (GUI thread only).
using SpanList = std::shared_ptr<const std::vector<tarvex_toolkit::element::Span>>;

/// Span lists a buffer keeps for rows no pane holds: a few screens' worth, so paging back
/// through the scrollback does not keep a list for every row it passed.
inline constexpr std::size_t kSpanListsKept = 1024;

/// Turns a run's colour reference into a colour of the current palette.
using ResolveColor =
    std::function<tarvex_toolkit::element::Color(const tarvex_records::terminal_text::Color&)>;

struct TerminalRow {
    /// Shared with the session runtime.
    tarvex_core::session::SharedLine line;
    /// Empty until first drawn; emptied whenever `line` or the palette changes, and when the
    /// buffer gives it back unshown.
    SpanList spans;
};

/// The rows one session pane shows, oldest first, numbered by a running index from 1.
///
/// With `len` kept rows, the kept rows have the indices `total - len + 1` to `total`; an
/// index stays with its row for the row's life, so views keep positions as (row, offset).
/// Rows are added on demand up to `limit`; an evicted row takes its index with it. Owned by
/// the session record and touched on the GUI thread only.
struct TerminalBuffer {
    std::deque<TerminalRow> rows;
    /// The most rows kept (the scrollback length); at least 1.
    std::uint64_t limit = kDefaultScrollbackRows;
    /// Index of the newest row: never lowered by eviction or clearing.
    std::uint64_t total = 0;
    /// Appearance generation the rows' span lists were built for.
    std::uint64_t stamp = 0;
    /// Kept rows whose line has at least one link, so views skip link lookups without any.
    std::uint64_t link_rows = 0;
    /// The rows whose span list `terminal_buffer_row_spans` built, oldest first.
    std::deque<std::uint64_t> spanned{};
    /// The newest row is closed: the next fragment starts a new row.
    bool complete = false;
};

/// The scrollback setting as a row limit: 0 means the default.
[[nodiscard]] std::uint64_t scrollback_row_limit(std::uint64_t setting);

/// An empty buffer keeping at most `limit` rows (0 counts as 1), spans built for
/// `generation`. No storage is reserved: rows are allocated as they arrive.
[[nodiscard]] TerminalBuffer terminal_buffer_new(std::uint64_t limit, std::uint64_t generation);

/// Adds `fragment` to the open row, or starts a new row (evicting the oldest when full).
void terminal_buffer_push(TerminalBuffer& buffer, tarvex_core::session::SharedLine fragment);
/// Closes the newest row.
void end_line(TerminalBuffer& buffer);
/// Removes the newest row when it is still open, giving its index to the next row.
void drop_open_row(TerminalBuffer& buffer);
/// Drops every row; `total` and `stamp` stay, so old positions no longer match a row.
void terminal_buffer_clear(TerminalBuffer& buffer);
/// Stores `limit` (0 counts as 1) and evicts the oldest rows beyond it at once.
void set_limit(TerminalBuffer& buffer, std::uint64_t limit);
/// Removes the oldest row, if any.
void terminal_buffer_pop_front(TerminalBuffer& buffer);
/// Forgets every row's span list when `generation` differs from the buffer's stamp.
void terminal_buffer_refresh_spans(TerminalBuffer& buffer, std::uint64_t generation);
/// Edits the row with `row_index`; a row no longer kept ignores the edit.
void terminal_buffer_apply_line_operation(TerminalBuffer& buffer, std::uint64_t row_index,
                                          tarvex_core::session::LineOperation operation);
/// The first link of the row whose byte range contains `offset`; nothing when the row is
/// not kept or no link covers the offset.
[[nodiscard]] std::optional<tarvex_core::session::LinkTarget>
terminal_buffer_link_at(const TerminalBuffer& buffer, std::uint64_t row_index,
                        std::uint64_t offset);

/// Applies one entry of an output batch that the session routed to this buffer: `Append`
/// continues the open row, `AppendTo` adds a whole row, and so on.
void apply_buffer_update(TerminalBuffer& buffer,
                         const tarvex_core::session::runtime::BufferUpdate& update);

/// Index of the oldest kept row (one past `total` when the buffer holds none).
[[nodiscard]] inline std::uint64_t oldest_row_index(const TerminalBuffer& buffer) {
    return buffer.total - buffer.rows.size() + 1;
}
/// The kept row with `row_index`, or null.
[[nodiscard]] const TerminalRow* find_row(const TerminalBuffer& buffer, std::uint64_t row_index);
[[nodiscard]] TerminalRow* find_row(TerminalBuffer& buffer, std::uint64_t row_index);

/// The row's span list, built on first use with `resolve`.
const SpanList& terminal_row_spans(TerminalRow& row, const ResolveColor& resolve);
/// The span list of kept row `row_index`, as `terminal_row_spans` builds it. Past
/// `kSpanListsKept` built lists, the oldest that no one else holds is given back (a pane
/// holds those of the rows it lays out); the row builds it again when next shown.
const SpanList& terminal_buffer_row_spans(TerminalBuffer& buffer, std::uint64_t row_index,
                                          const ResolveColor& resolve);
/// One piece of a row: its text, colour, background highlight and link underline.
[[nodiscard]] tarvex_toolkit::element::Span
terminal_span_entry(std::string_view piece, const tarvex_core::session::Style& style, bool link,
                    const ResolveColor& resolve);

/// The selected text of the kept rows, rows joined by "\n"; empty without a selection. A
/// selection whose start row was evicted copies from the start of the oldest kept row.
[[nodiscard]] std::string collect_terminal_rows(const TerminalBuffer& buffer,
                                                const TerminalSelection& selection);

} // namespace tarvex_ui::terminal_buffer
