#pragma once

#include "session/connection/protocol_event.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace tarvex_core::session::connection {

/// Which connection of a session an event comes from. Every `connection_spawn` starts a new
/// generation, so the runtime can drop what a replaced connection still reports.
struct ConnectionGeneration {
    std::uint64_t value = 0;
    auto operator<=>(const ConnectionGeneration&) const = default;
};

/// A notice for the user, shown in the main pane in the echo colour.
struct Echo {
    std::string text;
};
/// The connection is up and commands can be sent through the handle.
struct Connected {};
/// The connection has ended; a "Disconnected." or "Connection lost" echo follows.
struct Disconnected {};
/// The server has sent nothing for `kPromptQuietGap` since the last read, and nothing waits in
/// the socket: a line that read left open is a prompt, and what comes next starts a new line.
struct ServerWentQuiet {};

/// Everything a connection task reports, in order: its own progress and what the telnet
/// layer and the VT processor make of the received bytes.
using ConnectionAction =
    std::variant<Echo, Connected, Disconnected, ServerWentQuiet, ReceivedText, LineStartsOver,
                 FlushOutput, GmcpReceived, MsdpReceived, GmcpEnabled, GmcpDisabled, MsdpEnabled,
                 MsdpDisabled, PasswordModeStarted, PasswordModeEnded>;

struct ConnectionEvent {
    ConnectionGeneration generation;
    ConnectionAction action;
};

/// Hands an event to the session runtime, typically by a send on its runtime channel; false
/// when the runtime no longer receives (its channel is closed). Copies are further senders of
/// the same channel, and dropping the last one is what a runtime channel sees as "closed".
/// Called on the session's runtime thread.
using ConnectionEventSender = std::function<bool(ConnectionEvent)>;

} // namespace tarvex_core::session::connection
