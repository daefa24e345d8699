#pragma once

#include "session/connection/connection_event.hpp"
#include "session/connection/protocol_event.hpp"

#include <variant>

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
