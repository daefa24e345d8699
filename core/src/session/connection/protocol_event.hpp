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
