#pragma once

#include "error/error.hpp"
#include "session/runtime/session_runtime_state.hpp"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvex_core::session::runtime {

/// Writes the pending output to the session log and answers it as one `OutputBatch`; none
/// when nothing is pending. A log error keeps the output pending for a later flush.
[[nodiscard]] Result<std::optional<SessionOutput>> runtime_flush_output(SessionRuntimeState& state);
/// Writes the pending output the session log has not seen yet to the log, if there is one; the
/// flush then writes only what came after. A failure leaves that output for the flush, which
/// reports it.
[[nodiscard]] Result<void> runtime_log_output(SessionRuntimeState& state,
                                              SessionLog::Clock::time_point now);

/// Sends `event` to the GUI on the session output channel, waiting for room while the GUI lags
/// behind; fails once the GUI has dropped its end. `state` must outlive the wait: only its
/// owner awaits this.
[[nodiscard]] boost::asio::awaitable<Result<void>> deliver_event(SessionRuntimeState& state,
                                                                 SessionEvent event);
/// Flushes and delivers the batch, if any; a log or channel failure is the result.
[[nodiscard]] boost::asio::awaitable<Result<void>> flush_and_deliver(SessionRuntimeState& state);

/// As `flush_and_deliver`, reporting a failure as a warning: `failure` names the moment, and
/// the log error or the channel's send error follows it. A log failure leaves the output
/// pending for a later flush. `failure` must outlive the wait (a literal).
boost::asio::awaitable<void> flush_and_report(SessionRuntimeState& state, std::string_view failure);

/// Ends an open main line, then appends `text` as echo-coloured lines; does not flush.
void runtime_echo_text(SessionRuntimeState& state, std::string_view text);
/// As `runtime_echo_text`, in the warning colour.
void runtime_echo_warning(SessionRuntimeState& state, std::string_view text);

/// Sends one command line (CR LF appended) to the live connection with a local echo that shows
/// each non-empty mask as "********". While the server echoes (password mode) the line is not
/// echoed, so it is neither shown, logged nor kept among the recent lines. Without a live
/// connection nothing is sent and a warning line says so. Does not flush.
void runtime_send_line(SessionRuntimeState& state, std::string_view text,
                       std::span<const std::string> masks = {});

/// Wakes a connection task waiting for the runtime to process what it received, as it has other
/// work: text queued to send, a shutdown.
void runtime_wake_connection(SessionRuntimeState& state);

/// Opens a new session log; a failure is logged and the session runs without one. Opened while
/// the GUI's start-up row is open, the log begins with that row.
void session_log_open(SessionRuntimeState& state);
/// Switches session logging; nothing when unchanged. Off writes the open line, then closes.
void session_log_set_enabled(SessionRuntimeState& state, bool enabled);
/// Makes the open line final text in the log; nothing without a log.
void session_log_write_open_line(SessionRuntimeState& state);
/// When the session log has text due in its file; none without a log or when it has none.
[[nodiscard]] std::optional<SessionLog::Clock::time_point>
session_log_flush_due(const SessionRuntimeState& state);
/// Writes the session log's text to its file when it is due by `now`; a failure is logged.
void session_log_flush_if_due(SessionRuntimeState& state, SessionLog::Clock::time_point now);

} // namespace tarvex_core::session::runtime
