#pragma once

#include "session/connection/connection_event_sender.hpp"
#include "session/connection/connection_generation.hpp"
#include "session/connection/protocol_event.hpp"

#include <string>
#include <variant>

namespace tarvex_core::session::connection {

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

} // namespace tarvex_core::session::connection
