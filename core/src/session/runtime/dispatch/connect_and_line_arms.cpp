#include "session/runtime/dispatch/connect_and_line_arms.hpp"

#include "logging/log.hpp"
#include "session/connection/connection.hpp"
#include "session/connection/limits.hpp"
#include "session/connection/raw_log.hpp"
#include "session/runtime/dispatch/dispatch_steps.hpp"
#include "session/runtime/received_chunk_text.hpp"
#include "session/runtime/received_text_batcher.hpp"
#include "session/runtime/runtime_output.hpp"
#include "settings/settings.hpp"

#include <chrono>
#include <utility>

namespace tarvex_core::session::runtime::dispatch {

namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_core::session::runtime::dispatch"};

// The login text goes through the aliases like typed input unless it holds secrets, which
// must not reach the echo.
connection::OnConnect on_connect_sender(RuntimeSender runtime_tx, SharedText text,
                                        SharedTexts masks) {
    return
        [runtime_tx = std::move(runtime_tx), text = std::move(text), masks = std::move(masks)]() {
            RuntimeAction action = masks && !masks->empty()
                                       ? RuntimeAction(action::SendMasked{text, masks})
                                       : RuntimeAction(action::CommandInput{text});
            // A closed channel means the session has ended: nobody is left to log in.
            (void)runtime_tx.send(std::move(action));
        };
}

std::optional<std::filesystem::path> raw_log_path_for(const SessionRuntimeState& state) {
    if (!tarvex_records::settings::settings_load(state.home).logging.log_raw) return std::nullopt;
    auto path =
        connection::raw_log_path(state.home, state.server_name.view(), state.character_name.view(),
                                 std::chrono::system_clock::now());
    if (!path) {
        logging::warn(kLog, "Not writing a raw log: {}", path.error().full_text());
        return std::nullopt;
    }
    return std::move(*path);
}

SharedLine take_processed_line(SessionRuntimeState& state, SharedLine line) {
    state.scripts->set_current_line({});
    return apply_line_operations(state.line_operations, std::move(line));
}

void commit_line(SessionRuntimeState& state, SharedLine line) {
    SharedLine processed = take_processed_line(state, std::move(line));
    state.output.commit_line(std::move(processed), std::exchange(state.line_routing, {}),
                             state.panes);
}

void commit_partial_line(SessionRuntimeState& state, SharedLine line) {
    SharedLine processed = take_processed_line(state, std::move(line));
    state.output.commit_partial_line(std::move(processed), std::exchange(state.line_routing, {}),
                                     state.panes);
}

void end_open_partial(SessionRuntimeState& state, connection::PartialLineDrop drop) {
    switch (drop) {
    case connection::PartialLineDrop::Removed:
        state.output.end_partial_line();
        return;
    case connection::PartialLineDrop::Replaced:
        state.output.replace_partial_line();
        return;
    case connection::PartialLineDrop::KeptAsPrompt:
        state.output.keep_row_as_prompt();
        return;
    }
}

// A received line's triggers, then its "sys:receive" listeners, queue what they do on the
// scripts' queue; the text of a failed trigger run, if one failed, after which no listener
// hears the line.
std::optional<SharedText> queue_line_work(SessionRuntimeState& state, const SharedLine& line) {
    state.output.start_processing(ReceivedText::Line);
    state.scripts->set_current_line(line);
    auto triggered = state.automations->process_line(line, state.script_actions);
    if (!triggered) return SharedText("Error processing line " + triggered.error().short_text());
    if (state.scripts->has_listeners("sys:receive")) {
        for (RuntimeAction& delivery :
             state.scripts->raise_event("sys:receive", json_text_object("text", line->text))) {
            state.script_actions.push_back(std::move(delivery));
        }
    }
    return std::nullopt;
}

// A partial line's prompt triggers queue what they do, then its commit; the text of a failed
// trigger run, if one failed.
std::optional<SharedText> queue_partial_line_work(SessionRuntimeState& state,
                                                  const connection::PartialLine& partial) {
    state.output.start_processing(partial.end == connection::PartialLineEnd::PromptMark
                                      ? ReceivedText::Prompt
                                      : ReceivedText::Partial);
    state.scripts->set_current_line(partial.line);
    auto triggered = state.automations->process_partial_line(partial.line, state.script_actions);
    if (triggered) return std::nullopt;
    state.script_actions.push_back(action::CommitPartialLine{partial.line});
    return SharedText("Error processing partial line " + triggered.error().short_text());
}

// Takes one piece through its per-line rules; true when its triggers or listeners queued work,
// which then waits on the scripts' queue with the piece's commit last. Otherwise the piece is
// done: committed at once, without a trip through the queue.
// The piece's line is moved out: nothing reads it afterwards.
bool start_piece(SessionRuntimeState& state, ReceivedPiece& piece) {
    if (const auto* end = std::get_if<connection::EndPartialLine>(&piece)) {
        end_open_partial(state, end->drop);
        return false;
    }
    if (auto* received = std::get_if<connection::ReceivedLine>(&piece)) {
        SharedLine line = std::move(received->line);
        // Held like the echoes of the line's work, so it comes below the line.
        if (auto failed = queue_line_work(state, line)) runtime_echo_text(state, failed->view());
        if (state.script_actions.empty()) {
            commit_line(state, std::move(line));
            return false;
        }
        state.script_actions.push_back(action::CommitLine{std::move(line)});
        return true;
    }
    auto& received = std::get<connection::PartialLine>(piece);
    const connection::PartialLine partial{.line = std::move(received.line), .end = received.end};
    if (auto failed = queue_partial_line_work(state, partial))
        runtime_echo_text(state, failed->view());
    // What the prompt triggers queue always ends with the commit.
    if (state.script_actions.size() != 1) return true;
    auto* commit = std::get_if<action::CommitPartialLine>(&state.script_actions.front());
    if (!commit) return true;
    SharedLine line = std::move(commit->line);
    state.script_actions.clear();
    commit_partial_line(state, std::move(line));
    return false;
}

bool is_current_connection(const SessionRuntimeState& state,
                           connection::ConnectionGeneration generation) {
    return state.connection && state.connection->generation() == generation;
}

// The chunk waits behind what was queued while it was dispatched, and goes on after that.
DispatchOutcome waiting_behind(action::ReceivedChunk chunk) {
    std::vector<RuntimeAction> rest;
    rest.emplace_back(std::move(chunk));
    return {DispatchOutcome::FollowUps{std::move(rest)}};
}

} // namespace

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::Connect connect) {
    if (!state.receive_budget) {
        state.receive_budget = connection::ReceiveBudget::make(
            state.executor, connection::kMaxUnprocessedReceivedBytes);
    }
    connection::ConnectionHandle handle(batching_sender(state.runtime_tx, state.receive_budget),
                                        state.raw_capture);
    if (connect.on_connect) {
        handle.set_on_connect(
            on_connect_sender(state.runtime_tx, *connect.on_connect, connect.masks));
    }
    connection::connection_spawn(handle, state.executor,
                                 {.host = connect.host.str(),
                                  .port = connect.port,
                                  .raw_log_path = raw_log_path_for(state),
                                  .budget = state.receive_budget});
    // The new task is already started; replacing the old handle tells its task to stop, and
    // nothing more of the old one's open line will come.
    state.connection = std::move(handle);
    state.output.end_received_text();
    runtime_wake_connection(state);
    state.connected = false;
    state.password_mode = false;
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::Disconnect /*disconnect*/) {
    if (state.connection) state.connection->signal_shutdown();
    runtime_wake_connection(state);
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::ReceivedLine received) {
    std::optional<SharedText> failed = queue_line_work(state, received.line);
    // The line is still shown: a broken trigger must not eat the game's output.
    state.script_actions.push_back(action::CommitLine{std::move(received.line)});
    if (failed) co_return DispatchOutcome{DispatchOutcome::Echo{std::move(*failed)}};
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::PartialLine partial) {
    std::optional<SharedText> failed =
        queue_partial_line_work(state, {.line = std::move(partial.line), .end = partial.end});
    if (failed) co_return DispatchOutcome{DispatchOutcome::Echo{std::move(*failed)}};
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::EndPartialLine end) {
    end_open_partial(state, end.drop);
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::ReceivedChunk chunk) {
    if (!chunk.text) co_return DispatchOutcome{};
    ReceivedChunkText& text = *chunk.text;
    ReceivedChunkProgress& progress = state.received_progress;
    if (progress.chunk != chunk.text.get() || progress.generation != chunk.generation)
        progress = {.chunk = chunk.text.get(), .generation = chunk.generation};
    // Joined as it is taken up, so the line held is the one the output shows: what the work of
    // the chunks before did to its row is known.
    if (!text.reports.empty()) {
        // What a replaced connection still reported is dropped unjoined.
        if (!is_current_connection(state, chunk.generation)) co_return DispatchOutcome{};
        text.pieces.reserve(text.pieces.size() + text.reports.size());
        state.output.join_received(chunk.generation, text.reports, text.pieces);
    }
    std::vector<ReceivedPiece>& pieces = text.pieces;
    // Processed pieces give their share back before each wait, when the connection, which runs
    // on this thread, could read again, and all at once at the end; not one by one. The piece
    // whose work ran meanwhile is processed now.
    std::size_t processed_bytes = std::exchange(progress.working_bytes, 0);
    // Each line goes to the session log once processed, while it is still in the cache; after a
    // failure the flush writes the rest and reports it.
    const SessionLog::Clock::time_point now = SessionLog::Clock::now();
    const auto log_processed = [&] {
        if (!progress.log_failed) progress.log_failed = !runtime_log_output(state, now).has_value();
    };
    if (progress.next > 0) log_processed();
    while (progress.next < pieces.size()) {
        // A follow-up connected anew: the rest came from the connection it replaced.
        if (!is_current_connection(state, chunk.generation)) co_return DispatchOutcome{};
        ReceivedPiece& piece = pieces[progress.next++];
        // Counted before the piece gives up its line.
        const std::size_t piece_bytes = received_piece_bytes(piece);
        if (start_piece(state, piece)) {
            text.hold.give_back(processed_bytes);
            progress.working_bytes = piece_bytes;
            co_return waiting_behind(std::move(chunk));
        }
        processed_bytes += piece_bytes;
        log_processed();
        // The run loop flushes the batch, then the rest follows.
        if (state.output.should_flush()) {
            text.hold.give_back(processed_bytes);
            co_return waiting_behind(std::move(chunk));
        }
    }
    progress = {};
    text.hold.give_back(text.hold.bytes());
    if (!text.ends_chunk) co_return DispatchOutcome{};
    co_return outcome_of(co_await flush_and_deliver(state));
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::CommitLine commit) {
    commit_line(state, std::move(commit.line));
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::CommitPartialLine commit) {
    commit_partial_line(state, std::move(commit.line));
    co_return DispatchOutcome{};
}

void commit_before_reload(SessionRuntimeState& state, RuntimeAction commit) {
    if (auto* line = std::get_if<action::CommitLine>(&commit)) {
        commit_line(state, std::move(line->line));
    } else if (auto* prompt = std::get_if<action::CommitPartialLine>(&commit)) {
        commit_partial_line(state, std::move(prompt->line));
    }
}

void keep_for_next_run(SessionRuntimeState& state, RuntimeAction chunk) {
    auto* received = std::get_if<action::ReceivedChunk>(&chunk);
    if (!received || !received->text) return;
    const std::size_t taken = std::exchange(state.received_progress, {}).next;
    // The pieces taken are done, the one whose work asked for the reload too: its line was
    // committed before the run ended. The rest hold their share again, which the chunk gives
    // back whole, and start the next run.
    ReceivedChunkText& text = *received->text;
    if (taken >= text.pieces.size()) return;
    text.pieces.erase(text.pieces.begin(),
                      text.pieces.begin() + static_cast<std::ptrdiff_t>(taken));
    std::size_t bytes = 0;
    for (const ReceivedPiece& piece : text.pieces)
        bytes += received_piece_bytes(piece);
    text.hold = state.receive_budget ? state.receive_budget->take(bytes)
                                     : connection::ReceiveBudget::Hold{};
    state.inbox.push_front(std::move(chunk));
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::EditLine edit) {
    (void)state.output.edit_recent_line(edit.line_number, edit.op);
    SessionEvent edited =
        event::LineEdited{.line_number = edit.line_number, .op = std::move(edit.op)};
    co_return outcome_of(co_await deliver_event(state, std::move(edited)));
}

} // namespace tarvex_core::session::runtime::dispatch
