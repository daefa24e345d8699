#pragma once

#include "session/runtime/received_piece.hpp"
#include "session/styled_line.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime {

/// Joins the pieces of received text a connection's VT processor reports into the lines the
/// runtime processes, and so holds the line being received: it says where each line starts. TABs
/// move to the next multiple of 8 columns counted from that start, a line that reaches
/// `kMaxLineBytes` there ends after the run that reached it, and the raw form is the line's from
/// that start. A line is delivered whole however its pieces came: the text a chunk leaves open is
/// reported at once as the open partial line but kept, and when its line ends the whole line
/// replaces it. A prompt mark ends the line, and so does the server's silence after text it left
/// open (a prompt without a mark); nothing else does, so the lines never depend on when commands
/// go out. A prompt the server went quiet on is remembered by its shape (runs of digits alike, as
/// a status prompt's numbers change): text a later read leaves open that has the shape of one of
/// the last `kKnownPrompts` is that prompt again and ends at once, so an answer that follows it
/// sooner than the silence would starts a row of its own.
///
/// One per connection, fed in the order the connection reports, as the runtime takes each read
/// up: what it holds is what the runtime's output knows of, so a row the output closes is the
/// row of the line held. Used on the session's runtime thread.
class ReceivedLineJoiner {
public:
    static constexpr std::size_t kKnownPrompts = 8;

    /// Takes in one report; appends to `out` what that shows or ends.
    void take_in(ReceivedReport&& report, std::vector<ReceivedPiece>& out);
    /// The output closed the row that shows the line held (the pane was cleared, or the scripts
    /// reloaded): what follows of that line shows without the row's text.
    void close_shown_row();
    /// Joins `text` to the line so far; appends to `out` what that shows or ends.
    void join(connection::ReceivedText&& text, std::vector<ReceivedPiece>& out);
    /// A carriage return made the line start over: the partial line shown goes. A return that
    /// came before the server went quiet on the line has nothing left to drop.
    void start_over(connection::LineStartsOver starting, std::vector<ReceivedPiece>& out);
    /// The server went quiet after the line so far: when it was shown, its row stays as a
    /// complete prompt, and what arrives next starts a new line.
    void keep_as_prompt(std::vector<ReceivedPiece>& out);

private:
    [[nodiscard]] std::size_t size() const;
    void append(const connection::ReceivedText& text);
    void start_building_from_whole(const StyledLine& next);
    void expand_tabs_from(std::size_t from);
    void show_partial(std::vector<ReceivedPiece>& out);
    void end_line(std::vector<ReceivedPiece>& out);
    void end_prompt(std::vector<ReceivedPiece>& out);
    [[nodiscard]] SharedLine take_line();
    [[nodiscard]] SharedLine copy_line() const;
    [[nodiscard]] SharedLine without_closed(SharedLine line) const;
    void start_next_line();
    [[nodiscard]] const std::string& text() const;
    void remember_prompt();
    [[nodiscard]] bool holds_known_prompt() const;

    // The line so far while it is a single piece, shared as the VT processor made it; otherwise
    // `builder_` holds it.
    SharedLine whole_;
    StyledLine builder_;
    // A piece came since the line started, if only with runs or raw bytes.
    bool holds_line_ = false;
    // The line's columns up to `counted_bytes_`, kept so that each TAB counts only the text after
    // the one before.
    std::size_t column_ = 0;
    std::size_t counted_bytes_ = 0;
    // The line was reported as the open partial line at a chunk end, with this many bytes.
    bool shown_ = false;
    std::size_t shown_bytes_ = 0;
    // The line's leading bytes that a row the output closed shows.
    std::size_t closed_bytes_ = 0;
    // The pieces joined since the server last went quiet on a line, if it did.
    std::size_t pieces_since_ended_ = kNeverEnded;
    static constexpr std::size_t kNeverEnded = static_cast<std::size_t>(-1);
    // The shapes of the prompts the server went quiet on, the newest first.
    std::vector<std::string> known_prompts_;
};

} // namespace tarvex_core::session::runtime
