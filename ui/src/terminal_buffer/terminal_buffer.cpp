/*
 * Keeps the scrollback of one pane as a queue of rows with running indices, fed by output updates
 * that extend, close, drop or clear rows. The `complete` flag steers the next fragment: into the
 * open row, or into a new one that may evict the oldest. Lines are shared and immutable, so an
 * edit swaps in a new line. Each path that adds, swaps or removes a line also adjusts `link_rows`,
 * which has to match the kept rows.
 */
#include "terminal_buffer/terminal_buffer.hpp"

#include "terminal_text/utf8_text.hpp"

#include <algorithm>
#include <type_traits>

namespace tarvex_ui::terminal_buffer {

namespace {

namespace session = tarvex_core::session;
using session::SharedLine;

bool has_links(const SharedLine& line) { return line && !line->links.empty(); }

void count_links_removed(TerminalBuffer& buffer, const SharedLine& line) {
    if (has_links(line) && buffer.link_rows > 0) --buffer.link_rows;
}

// The old line is uncounted before the new one is counted, so a row that has links before and
// after leaves the total unchanged.
void replace_line(TerminalBuffer& buffer, TerminalRow& row, SharedLine line) {
    count_links_removed(buffer, row.line);
    if (has_links(line)) ++buffer.link_rows;
    row.line = std::move(line);
}

void start_row(TerminalBuffer& buffer, SharedLine fragment) {
    ++buffer.total;
    if (has_links(fragment)) ++buffer.link_rows;
    buffer.rows.push_back(TerminalRow{.line = std::move(fragment)});
}

} // namespace

std::uint64_t scrollback_row_limit(std::uint64_t setting) {
    return setting == 0 ? kDefaultScrollbackRows : setting;
}

TerminalBuffer terminal_buffer_new(std::uint64_t limit) {
    TerminalBuffer buffer;
    buffer.limit = std::max<std::uint64_t>(limit, 1);
    return buffer;
}

void terminal_buffer_push(TerminalBuffer& buffer, SharedLine fragment) {
    if (!fragment) return;
    if (buffer.complete) {
        buffer.complete = false;
        // Makes room before adding: with a limit of 3 and 3 rows kept, one is evicted and the new
        // row brings the count back to 3. The subtraction can't wrap, as the limit is at least 1.
        while (buffer.rows.size() > buffer.limit - 1) {
            terminal_buffer_pop_front(buffer);
        }
        start_row(buffer, std::move(fragment));
        return;
    }
    // Covers a new buffer, and one whose open row was popped from the front: there is no row to
    // join.
    if (buffer.rows.empty()) {
        start_row(buffer, std::move(fragment));
        return;
    }
    TerminalRow& open = buffer.rows.back();
    auto joined = std::make_shared<const session::StyledLine>(
        session::styled_line_concat(*open.line, *fragment));
    replace_line(buffer, open, std::move(joined));
}

void end_line(TerminalBuffer& buffer) { buffer.complete = true; }

// Lowering `total` hands the index on: if open row 5 is dropped, `total` becomes 4 and the next
// row is 5 again. Marking the buffer complete keeps the next fragment from joining row 4, which
// was already closed.
void drop_open_row(TerminalBuffer& buffer) {
    if (buffer.complete || buffer.rows.empty()) return;
    count_links_removed(buffer, buffer.rows.back().line);
    buffer.rows.pop_back();
    --buffer.total;
    buffer.complete = true;
}

void terminal_buffer_clear(TerminalBuffer& buffer) {
    buffer.rows.clear();
    buffer.link_rows = 0;
    buffer.complete = true;
}

void set_limit(TerminalBuffer& buffer, std::uint64_t limit) {
    buffer.limit = std::max<std::uint64_t>(limit, 1);
    while (buffer.rows.size() > buffer.limit) {
        terminal_buffer_pop_front(buffer);
    }
}

void terminal_buffer_pop_front(TerminalBuffer& buffer) {
    if (buffer.rows.empty()) return;
    count_links_removed(buffer, buffer.rows.front().line);
    buffer.rows.pop_front();
}

void terminal_buffer_apply_line_operation(TerminalBuffer& buffer, std::uint64_t row_index,
                                          session::LineOperation operation) {
    TerminalRow* row = find_row(buffer, row_index);
    if (!row) return;
    replace_line(buffer, *row, session::line_operation_apply(std::move(operation), row->line));
}

std::optional<session::LinkTarget> terminal_buffer_link_at(const TerminalBuffer& buffer,
                                                           std::uint64_t row_index,
                                                           std::uint64_t offset) {
    const TerminalRow* row = find_row(buffer, row_index);
    if (!row) return std::nullopt;
    // Ranges are half-open: a link from 4 to 9 covers offsets 4 to 8.
    for (const session::LinkSpan& link : row->line->links) {
        if (link.start <= offset && offset < link.end) return link.target;
    }
    return std::nullopt;
}

void apply_buffer_update(TerminalBuffer& buffer, const session::runtime::BufferUpdate& update) {
    using Kind = session::runtime::BufferUpdateKind;
    switch (update.kind) {
    case Kind::Append:
        terminal_buffer_push(buffer, update.line);
        return;
    case Kind::EndLine:
        end_line(buffer);
        return;
    // If a row is still open, the line finishes that row instead of starting its own.
    case Kind::AppendTo:
        terminal_buffer_push(buffer, update.line);
        end_line(buffer);
        return;
    case Kind::DropOpenLine:
        drop_open_row(buffer);
        return;
    case Kind::Clear:
        terminal_buffer_clear(buffer);
        return;
    }
}

const TerminalRow* find_row(const TerminalBuffer& buffer, std::uint64_t row_index) {
    const std::uint64_t oldest = oldest_row_index(buffer);
    // In an empty buffer `oldest` is `total` + 1, so every index fails one of the two tests and
    // the subscript below is never reached.
    if (row_index < oldest || row_index > buffer.total) return nullptr;
    return &buffer.rows[row_index - oldest];
}

TerminalRow* find_row(TerminalBuffer& buffer, std::uint64_t row_index) {
    return const_cast<TerminalRow*>(find_row(std::as_const(buffer), row_index));
}

std::string collect_terminal_rows(const TerminalBuffer& buffer,
                                  const TerminalSelection& selection) {
    const auto bounds = selection_bounds(selection);
    if (!bounds || buffer.rows.empty()) return {};
    const auto [start, end] = *bounds;
    const std::uint64_t oldest = oldest_row_index(buffer);
    if (end.row < oldest || start.row > buffer.total) return {};
    // Clamping to the kept rows means every lookup in the loop finds one. For a selection from row
    // 3, offset 4 to row 5, offset 2 with row 4 the oldest, the copy is all of row 4, a line break
    // and the first 2 bytes of row 5.
    const std::uint64_t first = std::max(start.row, oldest);
    const std::uint64_t last = std::min(end.row, buffer.total);
    std::string out;
    for (std::uint64_t index = first; index <= last; ++index) {
        const std::string_view text = find_row(buffer, index)->line->text;
        const std::uint64_t from = index == start.row ? start.offset : 0;
        const std::uint64_t to = index == end.row ? end.offset : text.size();
        const std::size_t cut_from = tarvex_records::terminal_text::floor_char_boundary(text, from);
        // Both cuts move to character boundaries so no UTF-8 sequence is split, and the maximum
        // keeps the length below from wrapping.
        const std::size_t cut_to =
            std::max(cut_from, tarvex_records::terminal_text::floor_char_boundary(text, to));
        if (index != first) out += '\n';
        out.append(text.substr(cut_from, cut_to - cut_from));
    }
    return out;
}

} // namespace tarvex_ui::terminal_buffer
