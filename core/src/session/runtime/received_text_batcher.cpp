#include "session/runtime/received_text_batcher.hpp"

#include <utility>

namespace tarvex_core::session::runtime {

namespace {

// A batch waits while the one before it is processed; a few more stand by for a reload.
constexpr std::size_t kSpareLists = 4;
constexpr std::size_t kLargestSpareList = 16 * 1024;

} // namespace

ReceivedTextBatcher::ReceivedTextBatcher(RuntimeSender runtime_tx,
                                         std::shared_ptr<connection::ReceiveBudget> budget,
                                         std::shared_ptr<ReceivedLineEnds> line_ends)
    : runtime_tx_(std::move(runtime_tx)), budget_(std::move(budget)),
      line_ends_(std::move(line_ends)),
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
        holds_text_ = true;
        add(event.generation, std::move(*text));
        return true;
    }
    if (const auto* start_over = std::get_if<c::LineStartsOver>(&event.action)) {
        holds_text_ = true;
        add(event.generation, *start_over);
        return true;
    }
    if (const auto* started = std::get_if<c::ReadStarted>(&event.action)) {
        // The runtime may have asked for the line so far to end (a command went out after it, an
        // echo or a clear closed its row): the read's start takes that request, in order.
        if (line_ends_) {
            line_ends_->note_server_quiet(started->took_all);
            add(event.generation, *started);
        }
        return true;
    }
    if (const auto* checked = std::get_if<c::QuietChecked>(&event.action)) {
        if (line_ends_) line_ends_->note_server_quiet(checked->quiet);
        return true;
    }
    if (std::holds_alternative<c::FlushOutput>(event.action)) {
        // A read ends with it: its answers after prompts are counted once it is joined.
        if (line_ends_) add(event.generation, c::FlushOutput{});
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
    // Only text puts the runtime behind the connection: a read of protocol messages alone leaves
    // the line held as the runtime has it.
    if (line_ends_ && std::exchange(holds_text_, false)) batch->number = line_ends_->text_sent();
    std::vector<ReceivedReport> next = spare_reports_->take();
    // The next chunk is likely as long: room for its reports at once instead of a growth.
    next.reserve(reports_.size());
    batch->reports = std::exchange(reports_, std::move(next));
    // The joining appends to room kept from an earlier batch.
    batch->pieces = spare_pieces_->take();
    bytes_ = 0;
    return runtime_tx_.send(action::ReceivedChunk{std::move(batch), generation_}).has_value();
}

connection::ConnectionEventSender batching_sender(RuntimeSender runtime_tx,
                                                  std::shared_ptr<connection::ReceiveBudget> budget,
                                                  std::shared_ptr<ReceivedLineEnds> line_ends) {
    auto batcher = std::make_shared<ReceivedTextBatcher>(std::move(runtime_tx), std::move(budget),
                                                         std::move(line_ends));
    return
        [batcher](connection::ConnectionEvent event) { return batcher->report(std::move(event)); };
}

} // namespace tarvex_core::session::runtime
