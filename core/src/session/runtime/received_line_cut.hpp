#pragma once

#include "session/styled_line.hpp"

#include <cstddef>

namespace tarvex_core::session::runtime {

/// Whether a piece of received text leaves its line open.
enum class PieceEnd {
    /// The text so far of a line that goes on in a later chunk.
    LineGoesOn,
    /// A complete line or prompt.
    LineEnds,
};

/// Keeps a received line's pieces off the text that a closed row already shows. When the output
/// closes the row of a partial line (a command echoed after it), the receiving side starts what
/// the connection reads next on a new line; but it joins that text ahead of the runtime, and the
/// pieces of that line it made before it heard of the close still begin with the row's text. Those
/// are cut to what follows it, so no received text shows twice. Lives on the session's runtime
/// thread.
class ReceivedLineCut {
public:
    /// The line to process for a piece of received text: `line`, or what follows the part of it a
    /// closed row shows. `shown_bytes` is the piece's count of leading bytes the receiving side
    /// reported before (0 starts a new line); `row_closed` says whether the output closed the row
    /// of a partial line since the previous piece.
    [[nodiscard]] SharedLine cut(SharedLine line, std::size_t shown_bytes, bool row_closed,
                                 PieceEnd end);

private:
    // Of the receiving side's current line: the bytes its last partial piece held, and the bytes a
    // closed row shows.
    std::size_t partial_bytes_ = 0;
    std::size_t closed_bytes_ = 0;
};

} // namespace tarvex_core::session::runtime
