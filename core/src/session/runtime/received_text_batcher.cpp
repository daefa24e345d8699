#include "session/runtime/received_text_batcher.hpp"

#include <utility>

namespace tarvex_core::session::runtime {

ReceivedTextBatcher::ReceivedTextBatcher(RuntimeSender runtime_tx,
                                         std::shared_ptr<connection::ReceiveBudget> budget)
    : runtime_tx_(std::move(runtime_tx)), budget_(std::move(budget)) {}

bool ReceivedTextBatcher::report(connection::ConnectionEvent event) {
    namespace c = connection;
    // What a replaced connection still reports never joins the new one's text.
    if (!pieces_.empty() && event.generation != generation_ && !send_batch(ChunkEnd::No)) {
        return false;
    }
    if (auto* line = std::get_if<c::ReceivedLine>(&event.action)) {
        return add(event.generation, std::move(*line));
    }
    if (auto* partial = std::get_if<c::PartialLine>(&event.action)) {
        return add(event.generation, std::move(*partial));
    }
    if (auto* end = std::get_if<c::EndPartialLine>(&event.action)) {
        return add(event.generation, *end);
    }
    if (std::holds_alternative<c::FlushOutput>(event.action)) {
        // The batch's end flushes; a chunk without text still asks for a flush of its own.
        if (!pieces_.empty()) return send_batch(ChunkEnd::Yes);
    } else if (!pieces_.empty() && !send_batch(ChunkEnd::No)) {
        return false;
    }
    return runtime_tx_.send(runtime_action_from_connection(std::move(event))).has_value();
}

bool ReceivedTextBatcher::add(connection::ConnectionGeneration generation, ReceivedPiece piece) {
    generation_ = generation;
    bytes_ += received_piece_bytes(pieces_.emplace_back(std::move(piece)));
    return true;
}

bool ReceivedTextBatcher::send_batch(ChunkEnd end) {
    auto batch = std::make_shared<ReceivedChunkText>();
    batch->ends_chunk = end == ChunkEnd::Yes;
    if (budget_) batch->hold = budget_->take(bytes_);
    batch->pieces.swap(pieces_);
    // The next chunk is likely as long: one allocation for its pieces instead of a growth.
    pieces_.reserve(batch->pieces.size());
    bytes_ = 0;
    return runtime_tx_.send(action::ReceivedChunk{std::move(batch), generation_}).has_value();
}

connection::ConnectionEventSender
batching_sender(RuntimeSender runtime_tx, std::shared_ptr<connection::ReceiveBudget> budget) {
    auto batcher = std::make_shared<ReceivedTextBatcher>(std::move(runtime_tx), std::move(budget));
    return
        [batcher](connection::ConnectionEvent event) { return batcher->report(std::move(event)); };
}

} // namespace tarvex_core::session::runtime
