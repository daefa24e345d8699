#pragma once

#include "session/styled_line.hpp"

#include <cstddef>
#include <cstdint>

namespace tarvex_core::session::connection {

/// A complete received line (it ended with a line feed), as the runtime's receiving side joins
/// it. When the start of this line was already reported as the open partial line, an
/// `EndPartialLine` comes first: this is the whole line and replaces it.
struct ReceivedLine {
    SharedLine line;
    /// How many leading bytes of the text were already reported as the open partial line; 0
    /// for a line reported here for the first time.
    std::size_t shown_bytes = 0;
};
/// What cut a joined partial line short.
enum class PartialLineEnd : std::uint8_t {
    /// The received chunk ended; the line may go on in the next one.
    ChunkEnd,
    /// A prompt mark (IAC GA or IAC EOR): the prompt is complete, and text received after it
    /// starts a new line.
    PromptMark,
};
/// The text so far of a line without its end: at a prompt mark (GA/EOR) or at the end of a
/// received chunk. Shown as the open line; prompt triggers run on it.
struct PartialLine {
    SharedLine line;
    PartialLineEnd end = PartialLineEnd::ChunkEnd;
    /// As for `ReceivedLine`: the leading bytes already reported as the open partial line.
    std::size_t shown_bytes = 0;
};
/// What becomes of the open partial line's row when it ends.
enum class PartialLineDrop : std::uint8_t {
    /// It goes: a carriage return made the line start over.
    Removed,
    /// It goes for the whole line, which follows: more of the line came.
    Replaced,
    /// It stays as shown, now a complete prompt: the server went quiet after it, and text
    /// received next starts a new line.
    KeptAsPrompt,
};
/// The open partial line ends here.
struct EndPartialLine {
    PartialLineDrop drop = PartialLineDrop::Removed;
};

} // namespace tarvex_core::session::connection
