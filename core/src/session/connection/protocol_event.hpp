#pragma once

#include "session/styled_line.hpp"
#include "terminal_text/shared_text.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace tarvex_core::session::connection {

using tarvex_records::terminal_text::SharedText;

/// How a piece of received text ends.
enum class TextPieceEnd : std::uint8_t {
    /// A line feed: its line ends.
    LineFeed,
    /// The received chunk ended; the line may go on in the next one.
    ChunkEnd,
    /// A prompt mark (IAC GA or IAC EOR): the text so far is a complete prompt.
    PromptMark,
    /// A run of text ended in a line long enough that the length limit may cut it here.
    RunEnd,
};
/// The text the VT processor laid out since its previous piece, for the runtime's receiving side
/// to join into lines: the lines' starts, and with them tab columns, the line-length limit and the
/// raw form, are the joiner's. The piece's style and link runs are relative to it; its last style
/// run is the one open at its end and goes on in the next piece. TABs stay as they came.
struct ReceivedText {
    /// Its `raw`, while raw capture is on, holds the bytes as received, not yet checked as UTF-8:
    /// a character may be cut at the piece's end.
    SharedLine piece;
    TextPieceEnd end = TextPieceEnd::LineFeed;
    /// The piece's first link run goes on the one open at the end of the piece before it.
    bool continues_link = false;
    /// The piece holds a TAB.
    bool has_tabs = false;
    /// A carriage return came after the piece's text with no text after it yet: the line may
    /// start over, as a progress count does.
    bool returned = false;
};
/// A carriage return followed by text: the line so far is dropped and starts over.
struct LineStartsOver {
    /// How many pieces were reported since the carriage return: 0 when it is in the piece to come.
    std::size_t pieces_since_return = 0;
};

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
/// A received chunk has been processed; pending output may go to the GUI.
struct FlushOutput {};
/// An inbound GMCP message: its name and its data text, both trimmed.
struct GmcpReceived {
    SharedText name;
    std::optional<SharedText> data;
};
/// An inbound MSDP subnegotiation payload, unparsed bytes.
struct MsdpReceived {
    std::shared_ptr<const std::string> payload;
};
struct GmcpEnabled {};
struct GmcpDisabled {};
struct MsdpEnabled {};
struct MsdpDisabled {};
/// The server will echo (telnet ECHO on): what the user types now is a secret.
struct PasswordModeStarted {};
/// The server stopped echoing: typed text is shown and logged again.
struct PasswordModeEnded {};

/// What the telnet layer and the VT processor report to the session runtime, in order.
using ProtocolEvent =
    std::variant<ReceivedText, LineStartsOver, FlushOutput, GmcpReceived, MsdpReceived, GmcpEnabled,
                 GmcpDisabled, MsdpEnabled, MsdpDisabled, PasswordModeStarted, PasswordModeEnded>;

/// Where protocol events go; typically a send on the session's runtime channel, which drops
/// the event when the channel is closed.
using ProtocolEventSink = std::function<void(ProtocolEvent)>;

} // namespace tarvex_core::session::connection
