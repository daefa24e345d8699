#include "session/runtime/output_buffer.hpp"

#include "session/connection/connection_event.hpp"

#include <algorithm>
#include <memory>
#include <utility>

namespace tarvex_core::session::runtime {

namespace {

constexpr std::string_view kMaskShown = "********";

SharedLine make_line(std::string_view text, Color role) {
    return std::make_shared<const StyledLine>(styled_line_from_text(text, role));
}

// One line per line feed: a final line feed gives a final empty line, "" one empty line.
template <typename Visit> void for_each_line(std::string_view text, Visit visit) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        visit(text.substr(start, end - start));
        if (end == std::string_view::npos) return;
        start = end + 1;
    }
}

} // namespace

void RecentLines::push(RecentLine line) {
    if (lines_.size() < kRecentLines) {
        if (lines_.empty()) lines_.reserve(kRecentLines);
        lines_.push_back(std::move(line));
        return;
    }
    lines_[oldest_] = std::move(line);
    oldest_ = oldest_ + 1 == lines_.size() ? 0 : oldest_ + 1;
}

void OutputBuffer::push(BufferUpdateKind kind, SharedLine line, PaneId pane, SessionLogEntry log) {
    pending_.push_back(BufferUpdate{kind, pane, std::move(line), log});
}

void OutputBuffer::complete_main_line(SharedLine line, SessionLogEntry log) {
    ++line_counter_;
    recent_lines_.push(RecentLine{line_counter_, line});
    push(BufferUpdateKind::Append, std::move(line), kMainPaneId, log);
    push(BufferUpdateKind::EndLine, nullptr, kMainPaneId, log);
}

SharedLine OutputBuffer::joined_with_held(const SharedLine& line) const {
    if (!held_partial_line_) return line;
    return std::make_shared<const StyledLine>(styled_line_concat(*held_partial_line_, *line));
}

void OutputBuffer::forget_open_row() {
    open_row_ = OpenRow::None;
    held_partial_line_.reset();
}

void OutputBuffer::close_open_row() {
    // The receiving side keeps the text of a line that may go on, to deliver it whole; once its
    // row is closed here, that text must not come back with the rest of the line.
    if (open_row_ == OpenRow::Partial) received_joiner_.close_shown_row();
    forget_open_row();
}

void OutputBuffer::end_main_line() {
    if (open_row_ == OpenRow::None) return;
    push(BufferUpdateKind::EndLine);
    ++line_counter_;
    close_open_row();
}

void OutputBuffer::end_row_before_received(const StyledLine& line) {
    const bool joins =
        open_row_ == OpenRow::Partial || (open_row_ == OpenRow::Prompt && line.text.empty());
    if (!joins) end_main_line();
}

void OutputBuffer::place_echo(HeldEcho echo) {
    // A line the server may still be sending stays one row: the echo waits below it.
    if (!holding_echoes_ && open_row_ == OpenRow::Partial) echoes_wait_for_row_ = true;
    if (holding_echoes_ || echoes_wait_for_row_) {
        held_echoes_.push_back(std::move(echo));
        return;
    }
    show_echo(std::move(echo));
}

void OutputBuffer::show_echo(HeldEcho echo) {
    // Only a prompt takes a command's echo on its row: a command typed at it. Text still
    // arriving gets here only when nothing more of it will show on that row.
    if (echo.start == EchoStart::ContinuesOpenLine && open_row_ == OpenRow::Prompt) {
        forget_open_row();
    } else {
        end_main_line();
    }
    complete_main_line(std::move(echo.line), echo.log);
}

void OutputBuffer::echo(std::string_view text, Color role) {
    for_each_line(text, [&](std::string_view piece) { place_echo({make_line(piece, role)}); });
}

void OutputBuffer::echo_notice(std::string_view text, Color role) {
    for_each_line(text, [&](std::string_view piece) {
        place_echo({.line = make_line(piece, role), .log = SessionLogEntry::Left});
    });
}

void OutputBuffer::echo_to_pane(PaneId pane, std::string_view text, Color role) {
    for_each_line(text, [&](std::string_view piece) {
        push(BufferUpdateKind::AppendTo, make_line(piece, role), pane);
    });
}

void OutputBuffer::echo_lines_to_pane(PaneId pane, std::span<const SharedLine> lines) {
    for (const SharedLine& line : lines)
        push(BufferUpdateKind::AppendTo, line, pane);
}

void OutputBuffer::clear_pane(PaneId pane) {
    if (pane == kMainPaneId) show_echoes_waiting_for_row();
    if (pane == kMainPaneId && open_row_ != OpenRow::None) {
        ++line_counter_;
        close_open_row();
    }
    push(BufferUpdateKind::Clear, nullptr, pane);
}

void OutputBuffer::echo_lines(std::span<const SharedLine> lines) {
    for (const SharedLine& line : lines)
        place_echo({line});
}

bool OutputBuffer::edit_recent_line(std::uint64_t number, LineOperation op) {
    // Numbers ascend but may skip (a closed prompt is counted, not kept).
    const auto entry = std::lower_bound(
        recent_lines_.begin(), recent_lines_.end(), number,
        [](const RecentLine& recent, std::uint64_t wanted) { return recent.number < wanted; });
    if (entry == recent_lines_.end() || entry->number != number) return false;
    RecentLine& found = recent_lines_[static_cast<std::size_t>(entry - recent_lines_.begin())];
    found.line = line_operation_apply(std::move(op), found.line);
    return true;
}

void OutputBuffer::end_partial_line() {
    replace_partial_line();
    show_echoes_waiting_for_row();
}

void OutputBuffer::replace_partial_line() {
    if (open_row_ != OpenRow::None) push(BufferUpdateKind::DropOpenLine);
    open_row_ = OpenRow::None;
    held_partial_line_.reset();
}

void OutputBuffer::keep_row_as_prompt() {
    if (open_row_ == OpenRow::Partial) open_row_ = OpenRow::Prompt;
    show_echoes_waiting_for_row();
}

void OutputBuffer::end_open_row() {
    end_main_line();
    if (echoes_wait_for_row_) release_held_echoes();
}

void OutputBuffer::end_received_text() {
    if (echoes_wait_for_row_) release_held_echoes();
    if (open_row_ == OpenRow::Partial) open_row_ = OpenRow::Prompt;
}

void OutputBuffer::show_echoes_waiting_for_row() {
    if (!echoes_wait_for_row_) return;
    // Under processing they come below the line being processed, with its own.
    if (holding_echoes_) {
        echoes_wait_for_row_ = false;
        return;
    }
    release_held_echoes();
}

void OutputBuffer::join_received(connection::ConnectionGeneration generation,
                                 std::vector<ReceivedReport>& reports,
                                 std::vector<ReceivedPiece>& out) {
    if (generation != joined_generation_) {
        received_joiner_ = ReceivedLineJoiner{};
        joined_generation_ = generation;
    }
    for (ReceivedReport& report : reports)
        received_joiner_.take_in(std::move(report), out);
    reports.clear();
}

void OutputBuffer::start_processing(ReceivedText text) {
    // A line whose commit never came gives up what it held; echoes waiting for the open row to
    // end wait on.
    if (!echoes_wait_for_row_) release_held_echoes();
    processing_ = text;
    holding_echoes_ = true;
}

void OutputBuffer::release_held_echoes() {
    holding_echoes_ = false;
    echoes_wait_for_row_ = false;
    if (held_echoes_.empty()) return;
    for (HeldEcho& echo : std::exchange(held_echoes_, {}))
        show_echo(std::move(echo));
}

void OutputBuffer::commit_line(SharedLine line, const LineRouting& routing,
                               const PaneRegistry& panes) {
    show_line(std::move(line), routing, panes);
    release_held_echoes();
}

void OutputBuffer::commit_partial_line(SharedLine line, const LineRouting& routing,
                                       const PaneRegistry& panes) {
    show_partial_line(std::move(line), routing, panes);
    // The row may go on: what its prompt triggers echoed, and what waits for its end, waits on.
    if (open_row_ == OpenRow::Partial && !held_echoes_.empty()) {
        holding_echoes_ = false;
        echoes_wait_for_row_ = true;
        return;
    }
    release_held_echoes();
}

void OutputBuffer::show_line(SharedLine line, const LineRouting& routing,
                             const PaneRegistry& panes) {
    processing_ = ReceivedText::Line;
    end_row_before_received(*line);
    if (!routing.is_empty()) {
        const RoutingTargets routed = line_routing_targets(panes, routing);
        if (!routed.targets.empty()) {
            const SharedLine whole = joined_with_held(line);
            for (const PaneId target : routed.targets) {
                push(BufferUpdateKind::AppendTo, whole, target);
            }
        }
        if (!routed.show_in_main) {
            end_partial_line();
            return;
        }
    }
    open_row_ = OpenRow::None;
    // The GUI joins this to the open line it already shows, so only the new text goes out.
    complete_main_line(std::move(line));
    held_partial_line_.reset();
}

void OutputBuffer::show_partial_line(SharedLine line, const LineRouting& routing,
                                     const PaneRegistry& panes) {
    const OpenRow shown = processing_ == ReceivedText::Prompt ? OpenRow::Prompt : OpenRow::Partial;
    processing_ = ReceivedText::Line;
    end_row_before_received(*line);
    if (routing.is_empty()) {
        // With only the main pane nobody needs the whole line later.
        held_partial_line_ = panes.size() < 2 ? nullptr : joined_with_held(line);
        push(BufferUpdateKind::Append, std::move(line));
        open_row_ = shown;
        return;
    }
    const SharedLine whole = joined_with_held(line);
    const RoutingTargets routed = line_routing_targets(panes, routing);
    for (const PaneId target : routed.targets)
        push(BufferUpdateKind::AppendTo, whole, target);
    held_partial_line_ = routed.targets.empty() ? whole : nullptr;
    if (routed.show_in_main) {
        push(BufferUpdateKind::Append, std::move(line));
        open_row_ = shown;
    } else if (open_row_ != OpenRow::None) {
        push(BufferUpdateKind::DropOpenLine);
        open_row_ = OpenRow::None;
    }
}

void OutputBuffer::echo_sent_line(std::string_view text, std::span<const std::string> masks) {
    place_echo({make_line(mask_text(text, masks), Color::Output{}), EchoStart::ContinuesOpenLine});
}

SharedBufferUpdates OutputBuffer::take_pending() {
    if (pending_.empty()) return nullptr;
    auto batch = std::make_shared<std::vector<BufferUpdate>>();
    batch->swap(pending_);
    logged_ = 0;
    // The next batch is likely as long: room for it at once instead of a growth. Fresh room, not
    // a batch the GUI gave back: writing into memory last touched on the GUI's core costs more
    // than the allocation.
    pending_.reserve(batch->size());
    return batch;
}

SharedLine apply_line_operations(std::vector<LineOperation>& queue, SharedLine line) {
    if (queue.empty()) return line;
    std::vector<LineOperation> operations = std::exchange(queue, {});
    for (LineOperation& operation : operations) {
        line = line_operation_apply(std::move(operation), line);
    }
    return line;
}

std::string mask_text(std::string_view text, std::span<const std::string> masks) {
    std::string masked(text);
    for (const std::string& mask : masks) {
        if (mask.empty()) continue;
        for (std::size_t at = masked.find(mask); at != std::string::npos;
             at = masked.find(mask, at + kMaskShown.size())) {
            masked.replace(at, mask.size(), kMaskShown);
        }
    }
    return masked;
}

} // namespace tarvex_core::session::runtime
