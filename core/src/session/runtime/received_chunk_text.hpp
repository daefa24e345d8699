#pragma once

#include "session/connection/connection_event.hpp"
#include "session/connection/protocol_event.hpp"
#include "session/connection/receive_budget.hpp"
#include "session/runtime/received_piece.hpp"

#include <cstddef>
#include <vector>

namespace tarvex_core::session::runtime {

/// The text one read of a connection brought, in order, and its share of the session's receive
/// budget, given back piece by piece as it is processed.
struct ReceivedChunkText {
    /// As the connection reported it; joined into `pieces` when the runtime takes it up.
    std::vector<ReceivedReport> reports;
    std::vector<ReceivedPiece> pieces;
    /// The read ended with them, so the output is flushed after them.
    bool ends_chunk = false;
    connection::ReceiveBudget::Hold hold;
};

/// What a piece holds of the session's memory, as the receive budget counts it.
[[nodiscard]] std::size_t received_piece_bytes(const ReceivedPiece& piece);
/// As `received_piece_bytes`, for a report of received text not yet joined.
[[nodiscard]] std::size_t received_report_bytes(const ReceivedReport& report);

} // namespace tarvex_core::session::runtime
