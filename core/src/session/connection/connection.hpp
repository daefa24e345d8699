#pragma once

#include "session/connection/connection_handle.hpp"
#include "session/connection/limits.hpp"
#include "session/connection/receive_budget.hpp"
#include "session/connection/telnet.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tarvex_core::session::connection {

/// Longest wait for a connection to be made, name resolution included.
constexpr std::chrono::seconds kConnectTimeout{30};

struct ConnectRequest {
    std::string host{};
    std::uint16_t port = 0;
    /// Where to copy every received byte; none for no raw log. Made with `raw_log_path`.
    std::optional<std::filesystem::path> raw_log_path{};
    std::chrono::milliseconds connect_timeout = kConnectTimeout;
    /// The runtime's hold on received text: while it is exhausted the task reads nothing more,
    /// and still writes what is sent. None for no limit.
    std::shared_ptr<ReceiveBudget> budget{};
    /// The time the telnet side reads for its ping answers and log throttles.
    TelnetState::Now clock = WarningThrottle::Clock::now;
    /// The server's silence after text left open that makes that text a prompt.
    std::chrono::milliseconds prompt_quiet_gap = kPromptQuietGap;
};

/// Starts a new connection task on `executor` (the session's runtime thread) and points
/// `handle` at it: a new generation with its own shutdown signal and socket slot, and the
/// handle's `on_connect` moved into it. A task started earlier through the handle is told to
/// stop. The task runs detached and reports through the handle's runtime sender:
///
/// - "Connecting to <host>:<port>..." at once;
/// - then "Connection failed" when the host does not resolve, the connect is refused or it
///   takes longer than `connect_timeout`;
/// - or "Connected." and `Connected`, then what the server sends (each read's text and a
///   `FlushOutput` at its end, GMCP and MSDP), with a `ServerWentQuiet` once the server has been
///   silent for `prompt_quiet_gap` after text it left without a line end, and at the end
///   `Disconnected` with "Disconnected." (stopped through the handle) or "Connection lost".
///
/// A task stopped while still connecting gives up and reports nothing more: no "Connected.",
/// no `Connected`, and its `on_connect` never runs. It never reconnects by itself.
void connection_spawn(ConnectionHandle& handle, const boost::asio::any_io_executor& executor,
                      ConnectRequest request);

} // namespace tarvex_core::session::connection
