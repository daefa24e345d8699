#pragma once

#include "session/connection/protocol_event.hpp"

#include <variant>

namespace tarvex_core::session::runtime {

/// One piece of what a connection received, as the runtime processes it: a complete line, a
/// partial line, or the drop of the partial line shown before.
using ReceivedPiece =
    std::variant<connection::ReceivedLine, connection::PartialLine, connection::EndPartialLine>;

} // namespace tarvex_core::session::runtime
