#include "session/runtime/received_text_batcher.hpp"

#include <utility>

namespace tarvex_core::session::runtime {

namespace {

// A batch waits while the one before it is processed; a few more stand by for a reload.
constexpr std::size_t kSparePieceLists = 4;
constexpr std::size_t kLargestSparePieceList = 16 * 1024;

} // namespace

ReceivedTextBatcher::ReceivedTextBatcher(RuntimeSender runtime_tx,
                                         std::shared_ptr<connection::ReceiveBudget> budget,
                                         std::shared_ptr<ReceivedLineEnds> line_ends)
    : runtime_tx_(std::move(runtime_tx)), budget_(std::move(budget)),
      line_ends_(std::move(line_ends)), spare_pieces_(std::make_shared<SpareStorage<ReceivedPiece>>(
                                            kSparePieceLists, kLargestSparePieceList)) {}

bool ReceivedTextBatcher::report(connection::ConnectionEvent event) {
    namespace c = connection;
    // What a replaced connection still reports never joins the new one's text.
    if (!pieces_.empty() && event.generation != generation_ && !send_batch(ChunkEnd::No)) {
        return false;
    }
    // A connection spawned anew on the same handle starts with no line of its own.
    if (event.generation != joined_generation_) {
        joiner_ = ReceivedLineJoiner{};
        joined_generation_ = event.generation;
    }
    const std::size_t first = pieces_.size();
    if (auto* text = std::get_if<c::ReceivedText>(&event.action)) {
        joiner_.join(std::move(*text), pieces_);
        note_joined(event.generation, first);
        return true;
    }
    if (const auto* start_over = std::get_if<c::LineStartsOver>(&event.action)) {
        joiner_.start_over(*start_over, pieces_);
        note_joined(event.generation, first);
        return true;
    }
    if (const auto* started = std::get_if<c::ReadStarted>(&event.action)) {
        // The runtime asked for the line so far to end (a command went out after it, an echo or
        // a clear closed its row), so what follows starts a new one: when that line is a prompt.
        if (line_ends_) {
            line_ends_->note_server_quiet(started->took_all);
            joiner_.start_read(*line_ends_, started->after_quiet, pieces_);
            note_joined(event.generation, first);
        }
        return true;
    }
    if (const auto* checked = std::get_if<c::QuietChecked>(&event.action)) {
        if (line_ends_) line_ends_->note_server_quiet(checked->quiet);
        return true;
    }
    if (std::holds_alternative<c::FlushOutput>(event.action)) {
        // A read ends with it.
        if (line_ends_) line_ends_->read_ended();
        // The batch's end flushes; a chunk without text still asks for a flush of its own.
        if (!pieces_.empty()) return send_batch(ChunkEnd::Yes);
    } else if (!pieces_.empty() && !send_batch(ChunkEnd::No)) {
        return false;
    }
    return runtime_tx_.send(runtime_action_from_connection(std::move(event))).has_value();
}

void ReceivedTextBatcher::note_joined(connection::ConnectionGeneration generation,
                                      std::size_t first) {
    if (first == pieces_.size()) return;
    generation_ = generation;
    for (std::size_t at = first; at < pieces_.size(); ++at) {
        const ReceivedPiece& piece = pieces_[at];
        if (line_ends_) {
            if (const auto* line = std::get_if<connection::ReceivedLine>(&piece)) {
                line_ends_->heard(*line);
            } else if (const auto* partial = std::get_if<connection::PartialLine>(&piece)) {
                line_ends_->heard(*partial);
            }
        }
        bytes_ += received_piece_bytes(piece);
    }
}

bool ReceivedTextBatcher::send_batch(ChunkEnd end) {
    auto owned = std::make_unique<ReceivedChunkText>();
    std::shared_ptr<ReceivedChunkText> batch(owned.release(),
                                             [spare = spare_pieces_](ReceivedChunkText* text) {
                                                 std::unique_ptr<ReceivedChunkText> dropped(text);
                                                 spare->give(std::move(dropped->pieces));
                                             });
    batch->ends_chunk = end == ChunkEnd::Yes;
    if (budget_) batch->hold = budget_->take(bytes_);
    if (line_ends_) batch->number = line_ends_->text_sent();
    std::vector<ReceivedPiece> next = spare_pieces_->take();
    // The next chunk is likely as long: room for its pieces at once instead of a growth.
    next.reserve(pieces_.size());
    batch->pieces = std::exchange(pieces_, std::move(next));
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
