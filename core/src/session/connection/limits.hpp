#pragma once

#include <chrono>
#include <cstddef>

// Bounds on everything a game server can make this client hold.
namespace tarvex_core::session::connection {

/// Longest subnegotiation payload kept, escaped 255 bytes included; longer ones are
/// discarded up to their end. Also the cap on a GMCP or MSDP payload.
constexpr std::size_t kMaxSubnegotiationBytes = 256 * 1024;

/// Longest line text held while waiting for its line end; a longer line is ended there, as
/// if a line feed had come, so a server that never ends a line cannot grow it without bound.
constexpr std::size_t kMaxLineBytes = 1024 * 1024;

/// Longest raw form kept of one line; escape sequences count, so this bounds the raw buffer
/// of a line that is all colour changes. Beyond it the raw form is cut off.
constexpr std::size_t kMaxRawLineBytes = 2 * kMaxLineBytes;

/// Most items (numbers, separators and markers) kept of one CSI sequence; the rest are
/// dropped and the sequence is flagged as truncated.
constexpr std::size_t kMaxCsiItems = 256;

/// Largest CSI parameter value; larger numbers saturate.
constexpr unsigned kMaxCsiValue = 65535;

/// Most intermediate bytes kept of one escape or CSI sequence.
constexpr std::size_t kMaxIntermediateBytes = 4;

/// Longest OSC payload kept; a longer one is dispatched flagged as truncated.
constexpr std::size_t kMaxOscBytes = 16 * 1024;

/// Longest OSC, DCS, SOS, PM or APC string followed; a longer one is dropped whole, up to its
/// end or a line feed, so that none of it shows as text and a string that never ends cannot hide
/// the lines after it.
constexpr std::size_t kMaxControlStringBytes = 64 * 1024;

/// Longest OSC 8 link target that makes a link.
constexpr std::size_t kMaxLinkTargetBytes = 8192;

/// Most memory that lines received and not yet processed by the session's runtime may take;
/// beyond it the connection stops reading until the runtime has caught up.
constexpr std::size_t kMaxUnprocessedReceivedBytes = 8 * 1024 * 1024;

/// Most bytes one read from the socket takes. Under a flood a chunk's lines are all built before
/// the runtime takes the first: at 64 KiB they no longer fit the cache, and the line pool runs
/// dry while the GUI still holds the last chunk.
constexpr std::size_t kReadBufferBytes = 32768;

/// How long the server must stay silent after text it left without a line end before that text
/// counts as a prompt (a server that marks none with GA or EOR waits for the player there). The
/// network splits one write into pieces with gaps too: a segment held back by the sender's
/// Nagle until our delayed acknowledgement (up to 200 ms for some peers), or one resent after
/// a loss (the retransmission time-out is at least 200 ms, plus the round trip). A player takes
/// longer than that to read a prompt and type. Shorter gaps join the pieces into one line.
constexpr std::chrono::milliseconds kPromptQuietGap{500};

/// Deepest nesting of MSDP tables and arrays read; deeper ones are skipped.
constexpr std::size_t kMaxMsdpNestingDepth = 64;

} // namespace tarvex_core::session::connection
