/*
 * Trims the leading bytes a closed row shows, using two counts carried between calls, so pieces
 * must come in order.
 */
#include "session/runtime/received_line_cut.hpp"

#include <memory>
#include <utility>

namespace tarvex_core::session::runtime {

SharedLine ReceivedLineCut::cut(SharedLine line, std::size_t shown_bytes, bool row_closed,
                                PieceEnd end) {
    if (shown_bytes == 0) {
        closed_bytes_ = 0;
    } else if (row_closed) {
        // Read before the update below: after a 3-byte partial "abc" whose row closed, "abcdef"
        // becomes "def".
        closed_bytes_ = partial_bytes_;
    }
    const bool goes_on = end == PieceEnd::LineGoesOn;
    partial_bytes_ = goes_on && line ? line->text.size() : 0;
    const std::size_t closed = goes_on ? closed_bytes_ : std::exchange(closed_bytes_, 0);
    if (closed == 0 || !line) return line;
    return std::make_shared<const StyledLine>(styled_line_replace_range(*line, 0, closed, {}, {}));
}

} // namespace tarvex_core::session::runtime
