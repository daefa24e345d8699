#include "session/runtime/runtime_output.hpp"

#include "channel/channel_error.hpp"
#include "logging/log.hpp"
#include "session/connection/outbound_data.hpp"
#include "terminal_text/color.hpp"

#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <utility>

namespace tarvex_core::session::runtime {

using tarvex_records::terminal_text::Color;

namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_core::session::runtime"};
constexpr std::string_view kNotConnected = "Not connected; command not sent";

} // namespace

Result<std::optional<SessionOutput>> runtime_flush_output(SessionRuntimeState& state) {
    if (state.output.pending().empty()) return std::nullopt;
    if (state.session_log) {
        // Even with nothing left to write: the log's open line is due at its own pace.
        auto written =
            state.session_log->write_updates(state.output.unlogged(), SessionLog::Clock::now());
        if (!written) return std::unexpected(std::move(written.error()));
    }
    return SessionOutput{state.id, event::OutputBatch{state.output.take_pending()}};
}

Result<void> runtime_log_output(SessionRuntimeState& state, SessionLog::Clock::time_point now) {
    if (!state.session_log || state.output.unlogged().empty()) return {};
    if (auto written = state.session_log->write_updates(state.output.unlogged(), now); !written) {
        return written;
    }
    state.output.mark_logged();
    return {};
}

boost::asio::awaitable<Result<void>> deliver_event(SessionRuntimeState& state, SessionEvent event) {
    // Named, not a temporary: g++ 12 may destroy temporaries of a co_await operand twice.
    SessionOutput output{state.id, std::move(event)};
    auto sent = co_await state.output_tx.send(std::move(output));
    if (!sent)
        co_return std::unexpected(Error(tarvex_platform::channel::to_text(sent.error().error)));
    co_return Result<void>{};
}

boost::asio::awaitable<Result<void>> flush_and_deliver(SessionRuntimeState& state) {
    auto flushed = runtime_flush_output(state);
    if (!flushed) co_return std::unexpected(std::move(flushed.error()));
    if (!*flushed) co_return Result<void>{};
    SessionEvent batch = std::move((*flushed)->event);
    co_return co_await deliver_event(state, std::move(batch));
}

boost::asio::awaitable<void> flush_and_report(SessionRuntimeState& state,
                                              std::string_view failure) {
    auto flushed = runtime_flush_output(state);
    if (!flushed) {
        logging::warn(kLog, "{}{}", failure, flushed.error().full_text());
        co_return;
    }
    if (!*flushed) co_return;
    auto sent = co_await state.output_tx.send(std::move(**flushed));
    if (!sent) {
        logging::warn(kLog, "{}{}", failure, tarvex_platform::channel::to_text(sent.error().error));
    }
}

void runtime_echo_text(SessionRuntimeState& state, std::string_view text) {
    state.output.echo(text, Color::Echo{});
}

void runtime_echo_warning(SessionRuntimeState& state, std::string_view text) {
    state.output.echo(text, Color::Warn{});
}

void runtime_send_line(SessionRuntimeState& state, std::string_view text,
                       std::span<const std::string> masks) {
    // The socket, not the `connected` flag: the auto-login is queued ahead of `Connected`.
    if (!state.connection || !state.connection->socket_ready()) {
        runtime_echo_warning(state, kNotConnected);
        return;
    }
    if (!state.password_mode) state.output.echo_sent_line(text, masks);
    auto sent = connection::connection_socket_send(*state.connection,
                                                   connection::OutboundData::command(text));
    if (sent) {
        runtime_wake_connection(state);
        return;
    }
    logging::warn(kLog, "Error writing to connection: {}", sent.error().full_text());
    runtime_echo_warning(state, "Send error: " + sent.error().short_text());
}

void runtime_wake_connection(SessionRuntimeState& state) {
    if (state.receive_budget) state.receive_budget->nudge();
}

void session_log_open(SessionRuntimeState& state) {
    auto log = SessionLog::open(state.home, state.server_name.view(), state.character_name.view(),
                                std::chrono::system_clock::now(), SessionLog::Clock::now());
    if (!log) {
        logging::warn(kLog, "Failed to start session logging: {}", log.error().full_text());
        return;
    }
    state.session_log = std::move(*log);
    // The GUI's start-up row is the session's first line, so it is the log's too.
    if (state.output.shows_start_up_line()) state.session_log->continue_open_line(kStartUpLine);
}

void session_log_set_enabled(SessionRuntimeState& state, bool enabled) {
    if (enabled == state.logging_enabled) return;
    state.logging_enabled = enabled;
    if (enabled) {
        session_log_open(state);
        return;
    }
    session_log_write_open_line(state);
    state.session_log.reset();
}

void session_log_write_open_line(SessionRuntimeState& state) {
    if (state.session_log) state.session_log->write_open_line(SessionLog::Clock::now());
}

std::optional<SessionLog::Clock::time_point>
session_log_flush_due(const SessionRuntimeState& state) {
    if (!state.session_log) return std::nullopt;
    return state.session_log->flush_due();
}

void session_log_flush_if_due(SessionRuntimeState& state, SessionLog::Clock::time_point now) {
    const std::optional<SessionLog::Clock::time_point> due = session_log_flush_due(state);
    if (!due || *due > now) return;
    if (auto flushed = state.session_log->flush(now); !flushed) {
        logging::warn(kLog, "Failed to flush session log: {}", flushed.error().full_text());
    }
}

} // namespace tarvex_core::session::runtime
