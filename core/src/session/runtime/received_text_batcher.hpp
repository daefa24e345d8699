#pragma once

#include "session/connection/connection_event.hpp"
#include "session/connection/receive_budget.hpp"
#include "session/runtime/received_piece.hpp"
#include "session/runtime/runtime_action.hpp"
#include "session/runtime/session_event.hpp"
#include "session/runtime/spare_storage.hpp"

#include <cstddef>
#include <memory>
#include <vector>

namespace tarvex_core::session::runtime {

/// Turns what a connection reports into actions on the session's runtime channel. The reports of
/// received text of one received chunk become one `ReceivedChunk` action, sent at the chunk's end
/// or before the first report of another kind, so nothing overtakes what came before it; every
/// other report is sent as it comes. The server's silence after open text goes in order with the
/// text, as a batch of its own. The text is joined into lines once the runtime takes the chunk
/// up (`OutputBuffer::join_received`), not here: the connection may read on meanwhile, and the
/// line held must be the one whose row the output shows. Each batch takes its share of the
/// receive budget until it has been processed. Used on the session's runtime thread, inside the
/// connection task's reports.
class ReceivedTextBatcher {
public:
    /// `budget` may be null: the batches then count against nothing.
    ReceivedTextBatcher(RuntimeSender runtime_tx,
                        std::shared_ptr<connection::ReceiveBudget> budget);

    /// Takes one report; false once the runtime channel is closed.
    bool report(connection::ConnectionEvent event);

private:
    enum class ChunkEnd { No, Yes };

    void add(connection::ConnectionGeneration generation, ReceivedReport report);
    bool send_batch(ChunkEnd end);

    RuntimeSender runtime_tx_;
    std::shared_ptr<connection::ReceiveBudget> budget_;
    // Room of the lists of processed batches, for the next ones.
    std::shared_ptr<SpareStorage<ReceivedReport>> spare_reports_;
    std::shared_ptr<SpareStorage<ReceivedPiece>> spare_pieces_;
    std::vector<ReceivedReport> reports_;
    std::size_t bytes_ = 0;
    connection::ConnectionGeneration generation_{};
};

/// A connection's report sender over a new batcher, which its copies share.
[[nodiscard]] connection::ConnectionEventSender
batching_sender(RuntimeSender runtime_tx, std::shared_ptr<connection::ReceiveBudget> budget);

} // namespace tarvex_core::session::runtime
