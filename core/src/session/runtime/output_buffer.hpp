#pragma once

#include "session/connection/connection_generation.hpp"
#include "session/line_operation.hpp"
#include "session/runtime/buffer_update.hpp"
#include "session/runtime/line_routing.hpp"
#include "session/runtime/pane_registry.hpp"
#include "session/runtime/received_line_joiner.hpp"
#include "terminal_text/color.hpp"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvex_core::session::runtime {

using tarvex_records::terminal_text::Color;

/// How many completed main-pane lines the scripts' buffer API can still read.
inline constexpr std::size_t kRecentLines = 1000;
/// Pending updates at which the run loop flushes without waiting to go idle.
inline constexpr std::size_t kFlushThreshold = 4096;
/// The open row the GUI shows in the main pane before the session's runtime exists.
inline constexpr std::string_view kStartUpLine = "Loading session...";

struct RecentLine {
    std::uint64_t number = 0;
    SharedLine line;
};

/// The last `kRecentLines` completed main-pane lines, oldest first. A ring over storage taken
/// once, so a full buffer takes each new line, dropping the oldest, without allocating.
class RecentLines {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = RecentLine;
        using difference_type = std::ptrdiff_t;
        using pointer = const RecentLine*;
        using reference = const RecentLine&;

        const_iterator() = default;
        const_iterator(const RecentLines* lines, std::size_t index)
            : lines_(lines), index_(index) {}

        reference operator*() const { return (*lines_)[index_]; }
        pointer operator->() const { return &(*lines_)[index_]; }
        reference operator[](difference_type n) const { return *(*this + n); }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) { return {lines_, index_++}; }
        const_iterator& operator--() {
            --index_;
            return *this;
        }
        const_iterator operator--(int) { return {lines_, index_--}; }
        const_iterator& operator+=(difference_type n) {
            index_ = static_cast<std::size_t>(static_cast<difference_type>(index_) + n);
            return *this;
        }
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.index_ == b.index_;
        }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.index_ <=> b.index_;
        }

    private:
        const RecentLines* lines_ = nullptr;
        std::size_t index_ = 0;
    };

    [[nodiscard]] std::size_t size() const { return lines_.size(); }
    [[nodiscard]] bool empty() const { return lines_.empty(); }
    /// The `index`th line kept, from the oldest.
    [[nodiscard]] const RecentLine& operator[](std::size_t index) const {
        return lines_[slot(index)];
    }
    [[nodiscard]] RecentLine& operator[](std::size_t index) { return lines_[slot(index)]; }
    [[nodiscard]] const RecentLine& front() const { return (*this)[0]; }
    [[nodiscard]] const RecentLine& back() const { return (*this)[size() - 1]; }
    [[nodiscard]] const_iterator begin() const { return {this, 0}; }
    [[nodiscard]] const_iterator end() const { return {this, size()}; }

    /// Keeps `line` as the newest, dropping the oldest when `kRecentLines` are kept.
    void push(RecentLine line);

private:
    [[nodiscard]] std::size_t slot(std::size_t index) const {
        const std::size_t at = oldest_ + index;
        return at < lines_.size() ? at : at - lines_.size();
    }

    std::vector<RecentLine> lines_;
    std::size_t oldest_ = 0;
};

/// What a received line under processing is, for its commit.
enum class ReceivedText {
    /// A complete line.
    Line,
    /// The text so far of a line that may go on in the next chunk.
    Partial,
    /// A complete prompt (it ended with a prompt mark).
    Prompt,
};

/// The output a session's runtime has not yet handed to the GUI, and the main pane's line state:
/// the open (partial) line, line numbers and the most recent lines. Main-pane echoes never end a
/// row of received text that may still go on: they wait below it until its line ends, or until
/// the server goes quiet on it and it is a prompt. Lives on the session's runtime thread.
class OutputBuffer {
public:
    /// Ends an open main line, then appends `text` as complete lines in `role`, one per line
    /// feed ("" gives one empty line).
    void echo(std::string_view text, Color role);
    /// Ends an open main line, then appends each line, unchanged, as a complete line.
    void echo_lines(std::span<const SharedLine> lines);
    /// As `echo`, for a notice of the program's own about the scripts (what loaded, what did
    /// not): shown and numbered like any echo, but left out of the session log.
    void echo_notice(std::string_view text, Color role);
    /// Appends `text` to the terminal pane `pane`, which is not the main pane, as lines in
    /// `role`, one per line feed; they are neither numbered nor kept among the recent lines.
    void echo_to_pane(PaneId pane, std::string_view text, Color role);
    /// Appends each line, unchanged, to the terminal pane `pane`, which is not the main pane.
    void echo_lines_to_pane(PaneId pane, std::span<const SharedLine> lines);
    /// Clears `pane`. Clearing the main pane while a prompt is open counts the prompt as a
    /// finished line, without a line end of its own.
    void clear_pane(PaneId pane);
    /// Drops the open main line (a carriage return made it start over) and the held partial.
    void end_partial_line();
    /// As `end_partial_line`, for the whole line that follows (more of it came): echoes that
    /// wait for that line to end wait on.
    void replace_partial_line();
    /// The server went quiet after the received text the open row shows: the row is a complete
    /// prompt, so a command's echo goes on it and received text after it starts a new one.
    void keep_row_as_prompt();
    /// The session breaks off here (the scripts reload): the open row ends, whatever it shows,
    /// and echoes waiting for it come below it; more of a line still arriving starts a new row.
    void end_open_row();
    /// The connection that sent the open row's text is gone: echoes waiting for the row come
    /// below it, and the row is left as its last text.
    void end_received_text();
    /// Joins what a read of the connection `generation` brought into the pieces to process,
    /// appended to `out`, as the runtime takes the read up (see `ReceivedLineJoiner`): so the
    /// line held is the one whose row this buffer shows, and text of a row it closed is not
    /// shown again. `reports` is left empty. A connection spawned anew starts with no line.
    void join_received(connection::ConnectionGeneration generation,
                       std::vector<ReceivedReport>& reports, std::vector<ReceivedPiece>& out);
    /// A received line is under processing until its commit; `text` says what it is. Main-pane
    /// echoes made meanwhile (of the commands its triggers send, of what its callbacks echo) are
    /// held and shown right after the commit, so they come below the line that caused them.
    void start_processing(ReceivedText text);
    /// Shows the held echoes, as when no commit will come (a reload, the connection's end).
    void release_held_echoes();
    /// Shows a processed complete line where `routing` sends it, numbering it when it lands on
    /// the main pane. It continues an open partial line, but not a complete prompt: only an
    /// empty line joins a prompt's row, as a bare line end after a prompt does on a terminal.
    void commit_line(SharedLine line, const LineRouting& routing, const PaneRegistry& panes);
    /// Shows a processed partial line as the open line, holding its text while other panes
    /// exist so they get the whole line once it completes. A complete prompt open before it is
    /// ended first.
    void commit_partial_line(SharedLine line, const LineRouting& routing,
                             const PaneRegistry& panes);
    /// The local echo of a sent command, masked, in the output colour. It continues an open
    /// prompt line rather than ending it first, so the command shows after the prompt; after an
    /// open line the server may still be sending it waits for that line to end and shows below it.
    void echo_sent_line(std::string_view text, std::span<const std::string> masks);

    /// Applies `op` to the recent line numbered `number`; false when it is no longer kept.
    bool edit_recent_line(std::uint64_t number, LineOperation op);

    /// Releases the held partial line (the connection ended).
    void release_held_partial_line() { held_partial_line_.reset(); }
    [[nodiscard]] bool should_flush() const { return pending_.size() >= kFlushThreshold; }
    [[nodiscard]] const std::vector<BufferUpdate>& pending() const { return pending_; }
    /// The pending updates the session log has not seen yet, oldest first.
    [[nodiscard]] std::span<const BufferUpdate> unlogged() const {
        return std::span<const BufferUpdate>(pending_).subspan(logged_);
    }
    /// The session log has seen every pending update.
    void mark_logged() { logged_ = pending_.size(); }
    /// Everything pending as one batch, or null when nothing is pending.
    [[nodiscard]] SharedBufferUpdates take_pending();

    [[nodiscard]] bool is_main_line_open() const { return open_row_ != OpenRow::None; }
    /// The main pane's open row is still the GUI's `kStartUpLine`.
    [[nodiscard]] bool shows_start_up_line() const { return open_row_ == OpenRow::StartUp; }
    [[nodiscard]] std::uint64_t line_counter() const { return line_counter_; }
    [[nodiscard]] const RecentLines& recent_lines() const { return recent_lines_; }
    [[nodiscard]] const SharedLine& held_partial_line() const { return held_partial_line_; }

private:
    /// What the main pane's open last line shows.
    enum class OpenRow {
        /// The last line is complete.
        None,
        /// The GUI's "Loading session...", shown before the runtime exists.
        StartUp,
        /// Received text of a line that may go on.
        Partial,
        /// A complete prompt: marked, or the server went quiet after it.
        Prompt,
    };

    /// How an echo meets the open main line.
    enum class EchoStart {
        EndsOpenLine,
        /// A command's echo goes on the row of the received text before it.
        ContinuesOpenLine,
    };
    struct HeldEcho {
        SharedLine line;
        EchoStart start = EchoStart::EndsOpenLine;
        SessionLogEntry log = SessionLogEntry::Written;
    };

    void push(BufferUpdateKind kind, SharedLine line = nullptr, PaneId pane = kMainPaneId,
              SessionLogEntry log = SessionLogEntry::Written);
    void place_echo(HeldEcho echo);
    void show_echoes_waiting_for_row();
    void show_echo(HeldEcho echo);
    void show_line(SharedLine line, const LineRouting& routing, const PaneRegistry& panes);
    void show_partial_line(SharedLine line, const LineRouting& routing, const PaneRegistry& panes);
    void complete_main_line(SharedLine line, SessionLogEntry log = SessionLogEntry::Written);
    void end_main_line();
    void forget_open_row();
    void close_open_row();
    void end_row_before_received(const StyledLine& line);
    [[nodiscard]] SharedLine joined_with_held(const SharedLine& line) const;

    std::vector<BufferUpdate> pending_;
    std::size_t logged_ = 0;
    OpenRow open_row_ = OpenRow::StartUp;
    ReceivedText processing_ = ReceivedText::Line;
    bool holding_echoes_ = false;
    // Echoes wait for the open row's line, which the server may still be sending, to end.
    bool echoes_wait_for_row_ = false;
    std::vector<HeldEcho> held_echoes_;
    ReceivedLineJoiner received_joiner_;
    connection::ConnectionGeneration joined_generation_{};
    SharedLine held_partial_line_;
    std::uint64_t line_counter_ = 0;
    RecentLines recent_lines_;
};

/// `line` with every queued operation applied in order; the queue is empty afterwards.
[[nodiscard]] SharedLine apply_line_operations(std::vector<LineOperation>& queue, SharedLine line);

/// `text` with every occurrence of each non-empty mask, one mask after the other, shown as
/// "********".
[[nodiscard]] std::string mask_text(std::string_view text, std::span<const std::string> masks);

} // namespace tarvex_core::session::runtime
