#pragma once

#include "session/connection/received_line.hpp"

#include <variant>

namespace tarvex_core::session::connection {

// Only named here: what looks into a report includes protocol_event.hpp and
// connection_event.hpp, so a change to the protocol's events reaches only that code.
struct ReceivedText;
struct LineStartsOver;
struct ServerWentQuiet;

} // namespace tarvex_core::session::connection

namespace tarvex_core::session::runtime {

/// One piece of what a connection received, as the runtime processes it: a complete line, a
/// partial line, or the drop of the partial line shown before.
using ReceivedPiece =
    std::variant<connection::ReceivedLine, connection::PartialLine, connection::EndPartialLine>;

/// What a connection reported of received text, in order, for the runtime's receiving side to
/// join into pieces: the VT processor's pieces and start-overs, and the server's silence after
/// text it left open.
using ReceivedReport =
    std::variant<connection::ReceivedText, connection::LineStartsOver, connection::ServerWentQuiet>;

} // namespace tarvex_core::session::runtime
