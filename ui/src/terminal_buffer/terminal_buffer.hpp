#pragma once

#include "session/line_operation.hpp"
#include "session/runtime/buffer_update.hpp"
#include "session/styled_line.hpp"
#include "terminal_buffer/terminal_selection.hpp"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex_ui::terminal_buffer {

/// Scrollback rows kept when the setting is 0 or unset.
inline constexpr std::uint64_t kDefaultScrollbackRows = 100000;

struct TerminalRow {
    /// Shared with the session runtime.
    tarvex_core::session::SharedLine line;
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
    /// Kept rows whose line has at least one link, so views skip link lookups without any.
    std::uint64_t link_rows = 0;
    /// The newest row is closed: the next fragment starts a new row.
    bool complete = false;
};

/// The scrollback setting as a row limit: 0 means the default.
[[nodiscard]] std::uint64_t scrollback_row_limit(std::uint64_t setting);

/// An empty buffer keeping at most `limit` rows (0 counts as 1). No storage is reserved: rows
/// are allocated as they arrive.
[[nodiscard]] TerminalBuffer terminal_buffer_new(std::uint64_t limit);

/// Adds `fragment` to the open row, or starts a new row (evicting the oldest when full).
void terminal_buffer_push(TerminalBuffer& buffer, tarvex_core::session::SharedLine fragment);
/// Closes the newest row.
void end_line(TerminalBuffer& buffer);
/// Removes the newest row when it is still open, giving its index to the next row.
void drop_open_row(TerminalBuffer& buffer);
/// Drops every row; `total` stays, so old positions no longer match a row.
void terminal_buffer_clear(TerminalBuffer& buffer);
/// Stores `limit` (0 counts as 1) and evicts the oldest rows beyond it at once.
void set_limit(TerminalBuffer& buffer, std::uint64_t limit);
/// Removes the oldest row, if any.
void terminal_buffer_pop_front(TerminalBuffer& buffer);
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

/// The selected text of the kept rows, rows joined by "\n"; empty without a selection. A
/// selection whose start row was evicted copies from the start of the oldest kept row.
[[nodiscard]] std::string collect_terminal_rows(const TerminalBuffer& buffer,
                                                const TerminalSelection& selection);

} // namespace tarvex_ui::terminal_buffer
