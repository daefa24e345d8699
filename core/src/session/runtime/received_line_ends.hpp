#pragma once

#include "session/connection/protocol_event.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_core::session::runtime {

/// The bytes of a line's start that `answers_after_prompt` looks at; longer prompts match none.
inline constexpr std::size_t kPromptStartBytes = 256;

/// Where the received text of a session's connection ends its lines besides the server's own
/// line ends. The runtime's output owns the main pane's open row: it asks for an end whenever a
/// command goes out, whoever sent it, and whenever its own output closes a row of received text
/// that may go on; the runtime's receiving side, which joins the connection's text into lines,
/// takes one request as each read starts and ends the line it holds for it (reporting that in
/// order with its lines), so the answer to a command starts a row of its own. It ends that line
/// only when it is a prompt, the server having
/// sent nothing after it until the runtime had taken it in or a command went out: otherwise it is
/// the start of a line the server was still sending before the command reached it, which goes on
/// whole and is matched whole, the answer coming after its end. A prompt mark answers every
/// request made before it.
///
/// Requests made together (an alias's `a;b;c`) are answered one answer at a time: once a read
/// took one, the next waits until a line of that answer ended, so an answer whose first line the
/// server's writes split over two reads is not cut where the reads meet. A request made after
/// that read (its text was seen) is answered by the next read.
///
/// A read may also hold several answers, each after the prompt that ended the one before (a bare
/// prompt has no mark, so it shows as the start of the next answer's line). No read starts at
/// those prompts, so they are counted instead: each line of the read that begins with the prompt
/// the read ends with takes one request. Left waiting, such a request would end a line that a
/// later read merely split. The receiving side hears each read's lines as it joins them (`heard`,
/// `read_ended`) and does that counting; the connection only reports whether the server went quiet
/// (`ReadStarted`, `QuietChecked`), which the receiving side passes on.
///
/// A request counts only while the runtime is at the newest received text: when it lags behind
/// (a flood), the line held came after the command and is no answer to it, so
/// cutting it would split a line the server sent whole.
///
/// One per session runtime, kept by its output and shared with the receiving side of each
/// connection; used on the runtime thread only.
class ReceivedLineEnds {
public:
    /// The receiving side is to end the line it holds as the next read starts, unless text read
    /// later than what the runtime is at waits for the runtime.
    void request() {
        if (seen_ < sent_) return;
        ++pending_;
        asked_since_taken_ = true;
    }
    /// The number of a new batch of received text, handed to the runtime.
    [[nodiscard]] std::uint64_t text_sent() { return ++sent_; }
    /// The runtime takes up the batch numbered `number`.
    void text_seen(std::uint64_t number) { seen_ = std::max(seen_, number); }
    /// The connection's word, at each read and again once the runtime has taken it in or a
    /// command goes out, on whether the server has sent anything after the line held.
    void note_server_quiet(bool quiet) { server_quiet_ = quiet; }
    /// Whether the line the receiving side holds is a prompt as far as the runtime can tell: the
    /// server sent nothing after it, and the runtime has taken in everything read. Otherwise the
    /// line is still arriving.
    [[nodiscard]] bool held_line_is_prompt() const { return server_quiet_ && seen_ >= sent_; }
    /// Whether to end the held line before this read; takes one request. Called as each read
    /// starts: while requests are left after it, the read's lines are counted for answers.
    [[nodiscard]] bool take() {
        const bool taken = pending_ != 0 && (!answer_open_ || asked_since_taken_);
        if (taken) {
            --pending_;
            answer_open_ = true;
            asked_since_taken_ = false;
        }
        counting_ = pending_ != 0;
        answerable_ = pending_;
        line_starts_.clear();
        held_at_end_.clear();
        return taken;
    }
    /// The receiving side ended a line (or a prompt) after the last request it took: the answer to
    /// that request is under way, and a request made with it may end the next held line.
    void line_ended() { answer_open_ = false; }
    /// A line of the current read, as the receiving side joined it.
    void heard(const connection::ReceivedLine& line) {
        line_ended();
        if (!counting_ || !line.line) return;
        line_starts_.emplace_back(std::string_view(line.line->text).substr(0, kPromptStartBytes));
        held_at_end_.clear();
    }
    /// A partial line of the current read; a marked prompt ends its line, and only the text the
    /// read leaves open can be a bare prompt.
    void heard(const connection::PartialLine& partial) {
        if (partial.end == connection::PartialLineEnd::PromptMark) line_ended();
        if (!counting_ || !partial.line) return;
        if (partial.end == connection::PartialLineEnd::ChunkEnd) {
            held_at_end_ = partial.line->text;
        } else {
            held_at_end_.clear();
        }
    }
    /// The current read is over: the answers after prompts within it take their requests.
    void read_ended();
    /// A read held `answers` answers after prompts within it (see `answers_after_prompt`);
    /// each takes one request made before the read was taken up.
    void answered_within_read(std::uint32_t answers) {
        pending_ -= std::min({answers, answerable_, pending_});
        answerable_ = 0;
    }
    /// A prompt mark came: the server answered what was asked before it.
    void clear() {
        pending_ = 0;
        answer_open_ = false;
    }
    [[nodiscard]] std::uint32_t pending() const { return pending_; }

private:
    std::uint32_t pending_ = 0;
    // A read took a request and no line has ended since.
    bool answer_open_ = false;
    // A request came after the last one taken.
    bool asked_since_taken_ = false;
    std::uint64_t sent_ = 0;
    std::uint64_t seen_ = 0;
    // Nothing is known against the held line being a prompt until a connection reads.
    bool server_quiet_ = true;
    // While requests beyond the one the current read took wait: the starts of the read's lines,
    // and the text it ends with.
    bool counting_ = false;
    // The requests left after the current read took one: those its answers may take. Requests
    // made while the read is taken in came after its text.
    std::uint32_t answerable_ = 0;
    std::vector<std::string> line_starts_;
    std::string held_at_end_;
};

/// How many of a read's lines (`line_starts`, their first `kPromptStartBytes` bytes) begin with
/// `prompt`, the text the read ends with and leaves without a line end. Numbers may differ, as a
/// status prompt's do from one answer to the next; an empty prompt matches none.
[[nodiscard]] std::uint32_t answers_after_prompt(std::span<const std::string> line_starts,
                                                 std::string_view prompt);

} // namespace tarvex_core::session::runtime
