#include "session/runtime/received_text_batcher.hpp"

#include "session/runtime/received_chunk_text.hpp"

#include <utility>

namespace tarvex_core::session::runtime {

namespace {

// A batch waits while the one before it is processed; a few more stand by for a reload.
constexpr std::size_t kSpareLists = 4;
constexpr std::size_t kLargestSpareList = 16 * 1024;

} // namespace

ReceivedTextBatcher::ReceivedTextBatcher(RuntimeSender runtime_tx,
                                         std::shared_ptr<connection::ReceiveBudget> budget)
    : runtime_tx_(std::move(runtime_tx)), budget_(std::move(budget)),
      spare_reports_(
          std::make_shared<SpareStorage<ReceivedReport>>(kSpareLists, kLargestSpareList)),
      spare_pieces_(std::make_shared<SpareStorage<ReceivedPiece>>(kSpareLists, kLargestSpareList)) {
}

bool ReceivedTextBatcher::report(connection::ConnectionEvent event) {
    namespace c = connection;
    // What a replaced connection still reports never joins the new one's text.
    if (!reports_.empty() && event.generation != generation_ && !send_batch(ChunkEnd::No)) {
        return false;
    }
    if (auto* text = std::get_if<c::ReceivedText>(&event.action)) {
        add(event.generation, std::move(*text));
        return true;
    }
    if (const auto* start_over = std::get_if<c::LineStartsOver>(&event.action)) {
        add(event.generation, *start_over);
        return true;
    }
    if (std::holds_alternative<c::ServerWentQuiet>(event.action)) {
        // Its prompt row, and the echoes waiting for that row, go to the GUI at once.
        add(event.generation, c::ServerWentQuiet{});
        return send_batch(ChunkEnd::Yes);
    }
    if (std::holds_alternative<c::FlushOutput>(event.action)) {
        // The batch's end flushes; a chunk without text still asks for a flush of its own.
        if (!reports_.empty()) return send_batch(ChunkEnd::Yes);
    } else if (!reports_.empty() && !send_batch(ChunkEnd::No)) {
        return false;
    }
    return runtime_tx_.send(runtime_action_from_connection(std::move(event))).has_value();
}

void ReceivedTextBatcher::add(connection::ConnectionGeneration generation, ReceivedReport report) {
    generation_ = generation;
    bytes_ += received_report_bytes(report);
    reports_.push_back(std::move(report));
}

bool ReceivedTextBatcher::send_batch(ChunkEnd end) {
    auto owned = std::make_unique<ReceivedChunkText>();
    std::shared_ptr<ReceivedChunkText> batch(
        owned.release(),
        [reports = spare_reports_, pieces = spare_pieces_](ReceivedChunkText* text) {
            std::unique_ptr<ReceivedChunkText> dropped(text);
            reports->give(std::move(dropped->reports));
            pieces->give(std::move(dropped->pieces));
        });
    batch->ends_chunk = end == ChunkEnd::Yes;
    if (budget_) batch->hold = budget_->take(bytes_);
    std::vector<ReceivedReport> next = spare_reports_->take();
    // The next chunk is likely as long: room for its reports at once instead of a growth.
    next.reserve(reports_.size());
    batch->reports = std::exchange(reports_, std::move(next));
    // The joining appends to room kept from an earlier batch.
    batch->pieces = spare_pieces_->take();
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
