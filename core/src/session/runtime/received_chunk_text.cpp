/*
 * Sums the memory behind a received piece or an unjoined report: the variant's own fixed size
 * plus, when it carries a line, that line's heap use. Both entry points leave the line to one
 * helper, so they weigh it alike.
 */
#include "session/runtime/received_chunk_text.hpp"

#include "variant/overloaded.hpp"

namespace tarvex_core::session::runtime {

namespace {

using tarvex_platform::variant::Overloaded;

// The shared record of `line` with what it points to, roughly; 0 for none.
std::size_t shared_line_bytes(const SharedLine& line) {
    // The shared record's count and the allocator's bookkeeping.
    constexpr std::size_t kSharedRecordOverhead = 32;
    if (!line) return 0;
    const StyledLine& styled = *line;
    // Capacities, not sizes, as unused reserve is allocated too; a line shared by two holders
    // counts in full for each.
    return kSharedRecordOverhead + sizeof(StyledLine) + styled.text.capacity() +
           styled.spans.capacity() * sizeof(StyleSpan) +
           styled.links.capacity() * sizeof(LinkSpan) + (styled.raw ? styled.raw->capacity() : 0);
}

} // namespace

std::size_t received_piece_bytes(const ReceivedPiece& piece) {
    const SharedLine* line =
        std::visit(Overloaded{
                       [](const connection::ReceivedLine& received) { return &received.line; },
                       [](const connection::PartialLine& partial) { return &partial.line; },
                       [](const connection::EndPartialLine&) {
                           // The cast is needed because std::visit requires the same return type
                           // from each lambda.
                           return static_cast<const SharedLine*>(nullptr);
                       },
                   },
                   piece);
    return sizeof(ReceivedPiece) + (line ? shared_line_bytes(*line) : 0);
}

std::size_t received_report_bytes(const ReceivedReport& report) {
    const auto* text = std::get_if<connection::ReceivedText>(&report);
    return sizeof(ReceivedReport) + (text ? shared_line_bytes(text->piece) : 0);
}

} // namespace tarvex_core::session::runtime
