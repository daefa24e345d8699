#include "session/runtime/received_line_joiner.hpp"

#include "session/connection/connection_event.hpp"
#include "session/connection/limits.hpp"
#include "session/connection/protocol_event.hpp"
#include "text/utf8.hpp"

#include <algorithm>
#include <cassert>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarvex_core::session::runtime {

namespace {

using connection::kMaxLineBytes;
using connection::kMaxRawLineBytes;
using connection::TextPieceEnd;
using tarvex_platform::text::count_code_points;
using tarvex_platform::text::is_valid_utf8;
using tarvex_platform::text::to_valid_utf8_lossy;

constexpr char kTab = '\t';
// Longer open text is taken for a line in transit, never for a prompt seen before.
constexpr std::size_t kMaxPromptShapeBytes = 256;
constexpr std::size_t kTabStopColumns = 8;

bool raw_is_valid(const StyledLine& line) { return !line.raw || is_valid_utf8(*line.raw); }

// The raw form made valid UTF-8 where a piece left it otherwise.
void make_raw_valid(StyledLine& line) {
    if (!raw_is_valid(line)) line.raw = to_valid_utf8_lossy(*line.raw);
}

// `line` as shared, with its raw form made valid.
SharedLine with_valid_raw(SharedLine line) {
    if (raw_is_valid(*line)) return line;
    StyledLine copy = *line;
    make_raw_valid(copy);
    return std::make_shared<const StyledLine>(std::move(copy));
}

// Offsets past a TAB at or after `from` move by the spaces it became: `tabs` holds each TAB's
// offset before the expansion, in order, and how many bytes it grew by. The runs are in order, so
// their offsets are met in order too.
template <typename Run>
void shift_runs(std::vector<Run>& runs, std::size_t from,
                const std::vector<std::pair<std::size_t, std::size_t>>& tabs) {
    std::size_t passed = 0;
    std::uint64_t grown = 0;
    const auto moved = [&](std::uint64_t offset) {
        while (passed < tabs.size() && tabs[passed].first < offset)
            grown += tabs[passed++].second;
        return offset + grown;
    };
    for (Run& run : runs) {
        if (run.end < from) continue;
        if (run.start >= from) run.start = moved(run.start);
        run.end = moved(run.end);
    }
}

// The text with each run of digits as one '0': a status prompt keeps its shape while its numbers
// change. Text made of digits and blanks alone has none, as it could begin any line.
std::optional<std::string> prompt_shape(std::string_view text) {
    if (text.size() > kMaxPromptShapeBytes) return std::nullopt;
    std::string shape;
    shape.reserve(text.size());
    bool marked = false;
    bool in_digits = false;
    for (const char c : text) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit || !in_digits) shape.push_back(digit ? '0' : c);
        in_digits = digit;
        marked = marked || (!digit && c != ' ' && c != '\t');
    }
    if (!marked) return std::nullopt;
    return shape;
}

} // namespace

std::size_t ReceivedLineJoiner::size() const { return text().size(); }

void ReceivedLineJoiner::join(connection::ReceivedText&& text, std::vector<ReceivedPiece>& out) {
    if (!text.piece) return;
    const StyledLine& piece = *text.piece;
    if (pieces_since_ended_ != kNeverEnded) ++pieces_since_ended_;
    // The usual case, a whole line in one piece, is the line as it came: with nothing held there
    // is no start to count from, nothing shown and nothing closed, whatever its length.
    if (!holds_line_ && !text.has_tabs && text.end == TextPieceEnd::LineFeed) {
        out.emplace_back(connection::ReceivedLine{with_valid_raw(std::move(text.piece)), 0});
        return;
    }
    // A chunk's end with nothing new and no line held shows and holds nothing.
    const bool blank =
        piece.text.empty() && piece.spans.size() <= 1 && piece.links.empty() && !piece.raw;
    if (blank && !holds_line_ && text.end == TextPieceEnd::ChunkEnd) return;
    if (!holds_line_ && !text.has_tabs) {
        // The usual case: a line in one piece is passed on as it is.
        whole_ = std::move(text.piece);
    } else {
        append(text);
    }
    holds_line_ = true;
    if (size() >= kMaxLineBytes) {
        end_line(out);
        return;
    }
    switch (text.end) {
    case TextPieceEnd::LineFeed:
        end_line(out);
        return;
    case TextPieceEnd::ChunkEnd:
        show_partial(out);
        // Text about to start over is no prompt, whatever its shape.
        if (!text.returned && holds_known_prompt()) keep_as_prompt(out);
        return;
    case TextPieceEnd::PromptMark:
        end_prompt(out);
        return;
    case TextPieceEnd::RunEnd:
        return;
    }
}

void ReceivedLineJoiner::start_over(connection::LineStartsOver starting,
                                    std::vector<ReceivedPiece>& out) {
    if (starting.pieces_since_return > pieces_since_ended_) return;
    out.emplace_back(connection::EndPartialLine{});
    start_next_line();
}

void ReceivedLineJoiner::keep_as_prompt(std::vector<ReceivedPiece>& out) {
    // Only shown text is a prompt: runs without text go on to the next line.
    if (!shown_) return;
    remember_prompt();
    out.emplace_back(connection::EndPartialLine{connection::PartialLineDrop::KeptAsPrompt});
    start_next_line();
    pieces_since_ended_ = 0;
}

void ReceivedLineJoiner::take_in(ReceivedReport&& report, std::vector<ReceivedPiece>& out) {
    if (auto* text = std::get_if<connection::ReceivedText>(&report)) {
        join(std::move(*text), out);
    } else if (const auto* starting = std::get_if<connection::LineStartsOver>(&report)) {
        start_over(*starting, out);
    } else {
        keep_as_prompt(out);
    }
}

void ReceivedLineJoiner::close_shown_row() {
    if (shown_) closed_bytes_ = shown_bytes_;
}

// The piece's first style run goes on the line's open one, and its first link run the line's
// last when the link went on across the pieces' meeting.
void ReceivedLineJoiner::append(const connection::ReceivedText& text) {
    const StyledLine& piece = *text.piece;
    if (whole_) start_building_from_whole(piece);
    const std::size_t at = builder_.text.size();
    builder_.text += piece.text;
    auto spans = piece.spans.begin();
    if (!builder_.spans.empty() && spans != piece.spans.end()) {
        assert(builder_.spans.back().style == spans->style);
        builder_.spans.back().end = at + spans->end;
        ++spans;
    }
    for (; spans != piece.spans.end(); ++spans)
        builder_.spans.push_back({spans->style, at + spans->start, at + spans->end});
    auto links = piece.links.begin();
    if (text.continues_link && links != piece.links.end() && links->start == 0 &&
        !builder_.links.empty() && builder_.links.back().end == at) {
        builder_.links.back().end = at + links->end;
        ++links;
    }
    for (; links != piece.links.end(); ++links)
        builder_.links.push_back({links->target, at + links->start, at + links->end});
    if (piece.raw) {
        if (!builder_.raw) builder_.raw.emplace();
        const std::size_t room =
            kMaxRawLineBytes - std::min(kMaxRawLineBytes, builder_.raw->size());
        builder_.raw->append(piece.raw->substr(0, room));
    }
    if (text.has_tabs) expand_tabs_from(at);
}

// The line held so far as a single piece is copied into the builder with room for `next` at
// once: a line split over two reads takes one allocation for each list, not a copy and a growth.
void ReceivedLineJoiner::start_building_from_whole(const StyledLine& next) {
    const StyledLine& held = *whole_;
    builder_.text.reserve(held.text.size() + next.text.size());
    builder_.text.assign(held.text);
    builder_.spans.reserve(held.spans.size() + next.spans.size());
    builder_.spans.assign(held.spans.begin(), held.spans.end());
    builder_.links = held.links;
    builder_.raw = held.raw;
    if (builder_.raw && next.raw) builder_.raw->reserve(builder_.raw->size() + next.raw->size());
    whole_.reset();
}

// Spaces up to the next tab stop, as a terminal moves there; the columns are the line's
// characters so far.
void ReceivedLineJoiner::expand_tabs_from(std::size_t from) {
    std::string& text = builder_.text;
    std::vector<std::pair<std::size_t, std::size_t>> tabs;
    std::string expanded(text, 0, from);
    std::size_t column = column_ + count_code_points(std::string_view(text).substr(
                                       counted_bytes_, from - std::min(from, counted_bytes_)));
    std::size_t counted = from;
    for (std::size_t tab = text.find(kTab, from); tab != std::string::npos;
         tab = text.find(kTab, counted)) {
        const std::string_view before = std::string_view(text).substr(counted, tab - counted);
        expanded += before;
        column += count_code_points(before);
        const std::size_t spaces = kTabStopColumns - column % kTabStopColumns;
        expanded.append(spaces, ' ');
        column += spaces;
        tabs.emplace_back(tab, spaces - 1);
        counted = tab + 1;
        counted_bytes_ = expanded.size();
        column_ = column;
    }
    expanded.append(text, counted);
    shift_runs(builder_.spans, from, tabs);
    shift_runs(builder_.links, from, tabs);
    text = std::move(expanded);
}

void ReceivedLineJoiner::show_partial(std::vector<ReceivedPiece>& out) {
    // A chunk that added no text leaves the shown partial line as it is, so prompt triggers do
    // not run again on the same prompt.
    const std::size_t bytes = size();
    if (bytes == 0 || (shown_ && bytes == shown_bytes_)) return;
    const std::size_t shown = shown_ ? shown_bytes_ : 0;
    if (shown_) out.emplace_back(connection::EndPartialLine{connection::PartialLineDrop::Replaced});
    out.emplace_back(
        connection::PartialLine{copy_line(), connection::PartialLineEnd::ChunkEnd, shown});
    shown_ = true;
    shown_bytes_ = bytes;
}

const std::string& ReceivedLineJoiner::text() const {
    return whole_ ? whole_->text : builder_.text;
}

void ReceivedLineJoiner::remember_prompt() {
    std::optional<std::string> shape = prompt_shape(text());
    if (!shape) return;
    const auto known = std::find(known_prompts_.begin(), known_prompts_.end(), *shape);
    if (known != known_prompts_.end()) {
        std::rotate(known_prompts_.begin(), known, known + 1);
        return;
    }
    if (known_prompts_.size() == kKnownPrompts) known_prompts_.pop_back();
    known_prompts_.insert(known_prompts_.begin(), std::move(*shape));
}

bool ReceivedLineJoiner::holds_known_prompt() const {
    if (known_prompts_.empty()) return false;
    const std::optional<std::string> shape = prompt_shape(text());
    return shape && std::find(known_prompts_.begin(), known_prompts_.end(), *shape) !=
                        known_prompts_.end();
}

void ReceivedLineJoiner::end_line(std::vector<ReceivedPiece>& out) {
    const std::size_t shown = shown_ ? shown_bytes_ : 0;
    if (shown_) out.emplace_back(connection::EndPartialLine{connection::PartialLineDrop::Replaced});
    out.emplace_back(connection::ReceivedLine{take_line(), shown});
}

void ReceivedLineJoiner::end_prompt(std::vector<ReceivedPiece>& out) {
    // A prompt mark without text leaves what the line holds (its runs) to the next line.
    if (size() == 0) return;
    const std::size_t shown = shown_ ? shown_bytes_ : 0;
    if (shown_) out.emplace_back(connection::EndPartialLine{connection::PartialLineDrop::Replaced});
    out.emplace_back(
        connection::PartialLine{take_line(), connection::PartialLineEnd::PromptMark, shown});
}

// The text after what a closed row shows: the line's start stays where it was, for its tab
// columns, length limit and raw form, but its text shows only once.
SharedLine ReceivedLineJoiner::without_closed(SharedLine line) const {
    if (closed_bytes_ == 0) return line;
    return std::make_shared<const StyledLine>(
        styled_line_replace_range(*line, 0, closed_bytes_, {}, {}));
}

SharedLine ReceivedLineJoiner::take_line() {
    SharedLine line;
    if (whole_) {
        line = with_valid_raw(std::exchange(whole_, nullptr));
    } else {
        make_raw_valid(builder_);
        line = std::make_shared<const StyledLine>(std::exchange(builder_, {}));
    }
    line = without_closed(std::move(line));
    start_next_line();
    return line;
}

SharedLine ReceivedLineJoiner::copy_line() const {
    if (whole_) return without_closed(with_valid_raw(whole_));
    StyledLine copy = builder_;
    make_raw_valid(copy);
    return without_closed(std::make_shared<const StyledLine>(std::move(copy)));
}

void ReceivedLineJoiner::start_next_line() {
    whole_.reset();
    builder_ = {};
    holds_line_ = false;
    column_ = 0;
    counted_bytes_ = 0;
    shown_ = false;
    shown_bytes_ = 0;
    closed_bytes_ = 0;
}

} // namespace tarvex_core::session::runtime
