#pragma once

#include "session/connection/limits.hpp"
#include "terminal_text/utf8_text.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_core::session::connection {

using tarvex_records::terminal_text::Utf8Decoder;

/// The widest instructions the parser's text checks use. The processor picks the widest it
/// has; tests narrow it so that each set is checked against the others on any machine.
enum class VtTextChecks : std::uint8_t { Widest, Ssse3, Bytewise };
void vt_limit_text_checks(VtTextChecks widest);

enum class CsiItemKind : std::uint8_t {
    /// A number; `value` holds it, saturated at `kMaxCsiValue`.
    Value,
    /// ";", which ends a parameter.
    Separator,
    /// ":", which separates the sub-parameters of one parameter.
    SubSeparator,
    /// Another parameter byte ("<", "=", ">", "?"); `value` holds the byte.
    Marker,
};

/// One item of a CSI sequence's parameter bytes, in received order. A missing value shows as
/// two separators in a row (or one at either end), never as a `Value` item.
struct CsiItem {
    CsiItemKind kind = CsiItemKind::Value;
    std::uint16_t value = 0;

    bool operator==(const CsiItem&) const = default;
};

/// An empty parameter in `VtHandler::sgr_dispatch`.
inline constexpr int kEmptySgrValue = -1;

/// Whether a sequence arrived whole or was cut at one of the parser's limits.
enum class Truncation { Complete, Truncated };

/// What the parser reports. Views passed to a callback are valid only during that call.
class VtHandler {
public:
    virtual ~VtHandler() = default;
    /// One or more printable characters as valid UTF-8; invalid input arrives as U+FFFD.
    virtual void print(std::string_view text) = 0;
    /// A C0 control byte (below 0x20, ESC excluded).
    virtual void execute(std::uint8_t control) = 0;
    virtual void csi_dispatch(std::span<const CsiItem> items, Truncation truncation,
                              std::string_view intermediates, std::uint8_t final_byte) = 0;
    /// A complete `ESC [ ... m` whose parameters are numbers and ";" alone, at most
    /// `VtParser::kMaxDirectSgrValues` of them: each parameter's value, `kEmptySgrValue` for an
    /// empty one. By default it goes to `csi_dispatch` as the items it was read from.
    virtual void sgr_dispatch(std::span<const int> values);
    /// The OSC payload split at every ";".
    virtual void osc_dispatch(std::span<const std::string_view> parts, Truncation truncation) = 0;
    virtual void esc_dispatch(std::string_view intermediates, std::uint8_t final_byte) = 0;
};

/// A byte-at-a-time escape-sequence parser after the DEC VT500-series state machine, with
/// UTF-8 decoding of printable text (C1 controls are not recognised as 8-bit bytes, since
/// those bytes are UTF-8 continuation bytes; decoded U+0080 to U+009F are dropped). CSI
/// parameters keep ":" sub-parameters. DCS, SOS, PM and APC strings are skipped up to their
/// end. A string longer than `kMaxControlStringBytes` is dropped whole, up to its end. A line
/// feed inside an OSC or skipped string ends it unprocessed: a server that never ends a string
/// loses that string, not the lines after it. Input may be cut anywhere: state carries over from
/// one `feed` to the next. Every buffer has a limit in limits.hpp.
class VtParser {
public:
    /// The most parameters an SGR sequence may have to go to `VtHandler::sgr_dispatch`.
    static constexpr std::size_t kMaxDirectSgrValues = 32;

    /// `handler` is borrowed and must outlive the parser.
    explicit VtParser(VtHandler& handler);

    void feed(std::string_view bytes);
    /// `feed`, with the callbacks made on `handler`, the handler given at construction, as
    /// its own type: for a final handler they are direct calls the compiler may inline. A
    /// handler with `link_dispatch(std::string_view target)` gets each whole OSC 8 that has a
    /// target there, the target being everything after the second ";", not in `osc_dispatch`.
    /// One with `print(std::string_view text, std::size_t readable)` gets its text that way:
    /// `readable` bytes from the text's start lie in the input, the text's own included.
    template <typename Handler> void feed_direct(Handler& handler, std::string_view bytes);

private:
    enum class State {
        Ground,
        Escape,
        EscapeIntermediate,
        CsiParam,
        CsiIntermediate,
        CsiIgnore,
        OscString,
        IgnoredString,
    };

    using SgrValues = std::array<int, kMaxDirectSgrValues>;
    static constexpr std::uint8_t kEscapeByte = 0x1B;
    static constexpr std::uint8_t kCancelByte = 0x18;
    static constexpr std::uint8_t kSubstituteByte = 0x1A;
    static constexpr std::uint8_t kDeleteByte = 0x7F;
    static constexpr std::uint8_t kBellByte = 0x07;
    static constexpr std::uint8_t kStringTerminator = '\\';

    void check_text(std::string_view bytes);
    [[nodiscard]] std::size_t checked_text_end(std::size_t at) const;
    [[nodiscard]] static std::size_t unchecked_text_end(std::string_view bytes, std::size_t at);
    void feed_character_byte(std::uint8_t byte);
    void end_cut_character();
    template <typename Handler>
    std::size_t feed_ground(Handler& handler, std::string_view bytes, std::size_t at);
    template <typename Handler>
    std::size_t feed_whole_csi(Handler& handler, std::string_view bytes, std::size_t at);
    std::size_t feed_general_csi(std::string_view bytes, std::size_t at);
    static std::size_t read_whole_sgr(std::string_view bytes, std::size_t at, SgrValues& values,
                                      std::size_t& count);
    std::size_t feed_string(std::string_view bytes, std::size_t at);
    void abandon_string(std::uint8_t byte);
    template <typename Handler>
    std::size_t feed_whole_osc(Handler& handler, std::string_view bytes, std::size_t at);
    template <typename Handler>
    std::size_t after_whole_osc(Handler& handler, std::string_view bytes, std::size_t end);
    [[nodiscard]] std::size_t whole_osc_end(std::string_view bytes, std::size_t start) const;
    void split_osc(std::string_view payload);
    void print_scalar(char32_t scalar);
    void step(std::uint8_t byte);
    void step_escape(std::uint8_t byte);
    void step_csi(std::uint8_t byte);
    void step_osc(std::uint8_t byte);
    void enter(State state);
    bool collect_intermediate(std::uint8_t byte);
    void add_csi_digit(unsigned digit);
    void add_csi_parameter(std::uint8_t byte);
    void add_csi_item(CsiItem item);
    void dispatch_csi(std::uint8_t final_byte);
    void dispatch_osc();
    void dispatch_osc(std::string_view payload, Truncation truncation);

    VtHandler& handler_;
    State state_ = State::Ground;
    // The bytes of the current feed, from its start, that are known to be valid text.
    std::size_t checked_end_ = 0;
    // Where the control bytes of the checked bytes are, a bit for each byte.
    std::vector<std::uint64_t> text_stops_;
    Utf8Decoder decoder_;
    std::array<char, kMaxIntermediateBytes> intermediates_{};
    std::size_t intermediate_count_ = 0;
    std::array<CsiItem, kMaxCsiItems> items_{};
    std::size_t item_count_ = 0;
    bool value_open_ = false;
    bool csi_truncated_ = false;
    std::string osc_;
    bool osc_truncated_ = false;
    // Payload bytes of the current OSC or skipped string, kept or not.
    std::size_t string_bytes_ = 0;
    // The current string grew past its limit: nothing more of it is kept or dispatched.
    bool string_dropped_ = false;
    std::vector<std::string_view> osc_parts_;
};

// The first control byte or DEL in [at, checked_end_), or `checked_end_`, from the bits the
// check left.
inline std::size_t VtParser::checked_text_end(std::size_t at) const {
    constexpr std::size_t kWordBits = 64;
    std::size_t word = at / kWordBits;
    std::uint64_t bits = text_stops_[word] & (~std::uint64_t{0} << (at % kWordBits));
    while (bits == 0) {
        ++word;
        if (word * kWordBits >= checked_end_) return checked_end_;
        bits = text_stops_[word];
    }
    return std::min(word * kWordBits + static_cast<std::size_t>(std::countr_zero(bits)),
                    checked_end_);
}

template <typename Handler> void VtParser::feed_direct(Handler& handler, std::string_view bytes) {
    check_text(bytes);
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (state_ == State::Ground) {
            at = feed_ground(handler, bytes, at);
            continue;
        }
        if (state_ == State::OscString || state_ == State::IgnoredString) {
            at = feed_string(bytes, at);
            continue;
        }
        step(static_cast<std::uint8_t>(bytes[at++]));
    }
}

// Stays in the ground state for as long as it can: text runs, whole sequences and line
// controls follow each other without a return to `feed` for each.
template <typename Handler>
std::size_t VtParser::feed_ground(Handler& handler, std::string_view bytes, std::size_t at) {
    while (at < bytes.size()) {
        const auto byte = static_cast<std::uint8_t>(bytes[at]);
        if (decoder_.is_pending()) [[unlikely]] {
            if (byte >= 0x80 && byte <= 0xBF) {
                feed_character_byte(byte);
                ++at;
                continue;
            }
            end_cut_character();
        }
        // Printable ASCII or the start of a longer character.
        if (byte >= 0x20 && byte != kDeleteByte) {
            const std::size_t end =
                at < checked_end_ ? checked_text_end(at) : unchecked_text_end(bytes, at);
            if (end > at) {
                if constexpr (requires(std::string_view text) { handler.print(text, 0); }) {
                    // A handler that may read on past the text is told how far it can.
                    handler.print(bytes.substr(at, end - at), bytes.size() - at);
                } else {
                    handler.print(bytes.substr(at, end - at));
                }
                at = end;
                continue;
            }
            if (byte >= 0x80) {
                // An invalid byte, a C1 control or a character cut off by the end of the input.
                feed_character_byte(byte);
                ++at;
                continue;
            }
        }
        if (byte < 0x20 && byte != kEscapeByte && byte != kCancelByte && byte != kSubstituteByte) {
            handler.execute(byte);
            ++at;
            continue;
        }
        if (byte == kEscapeByte) {
            if (const std::size_t after = feed_whole_csi(handler, bytes, at)) {
                at = after;
                continue;
            }
            if (const std::size_t after = feed_whole_osc(handler, bytes, at)) {
                at = after;
                continue;
            }
        }
        step(byte);
        ++at;
        if (state_ != State::Ground) return at;
    }
    return at;
}

// A CSI sequence from the ESC at `at` taken whole: the offset after it, or 0 to leave it to
// the machine byte by byte.
template <typename Handler>
std::size_t VtParser::feed_whole_csi(Handler& handler, std::string_view bytes, std::size_t at) {
    constexpr std::size_t kIntroducerBytes = 2;
    if (at + kIntroducerBytes >= bytes.size() || bytes[at + 1] != '[') return 0;
    SgrValues values;
    std::size_t count = 0;
    if (const std::size_t after = read_whole_sgr(bytes, at + kIntroducerBytes, values, count)) {
        handler.sgr_dispatch(std::span<const int>(values.data(), count));
        return after;
    }
    return feed_general_csi(bytes, at + kIntroducerBytes);
}

// An OSC sequence from the ESC at `at` that lies whole in `bytes`, dispatched straight from
// the input: the offset after it, or 0 to leave it to the machine byte by byte.
template <typename Handler>
std::size_t VtParser::feed_whole_osc(Handler& handler, std::string_view bytes, std::size_t at) {
    constexpr std::size_t kIntroducerBytes = 2;
    const std::size_t start = at + kIntroducerBytes;
    if (start >= bytes.size() || bytes[at + 1] != ']') return 0;
    const std::size_t end = whole_osc_end(bytes, start);
    // One too long to follow is left to the machine, which drops it up to its end.
    if (end == 0 || end - start > kMaxControlStringBytes) return 0;
    const std::string_view payload = bytes.substr(start, end - start);
    constexpr std::string_view kLinkStart = "8;";
    if constexpr (requires(std::string_view target) { handler.link_dispatch(target); }) {
        // A handler that takes links apart from other OSC strings gets the target alone.
        if (payload.starts_with(kLinkStart) && payload.size() <= kMaxOscBytes) {
            // The parameters before the target are nearly always empty: no search then.
            const std::size_t target =
                payload.size() > kLinkStart.size() && payload[kLinkStart.size()] == ';'
                    ? kLinkStart.size()
                    : payload.find(';', kLinkStart.size());
            if (target != std::string_view::npos) {
                handler.link_dispatch(payload.substr(target + 1));
                return after_whole_osc(handler, bytes, end);
            }
        }
    }
    split_osc(payload.substr(0, kMaxOscBytes));
    handler.osc_dispatch(osc_parts_, payload.size() > kMaxOscBytes ? Truncation::Truncated
                                                                   : Truncation::Complete);
    return after_whole_osc(handler, bytes, end);
}

// The offset after an OSC sequence's end at `end`; a string terminator is reported.
template <typename Handler>
std::size_t VtParser::after_whole_osc(Handler& handler, std::string_view bytes, std::size_t end) {
    if (static_cast<std::uint8_t>(bytes[end]) == kBellByte) return end + 1;
    handler.esc_dispatch({}, kStringTerminator);
    return end + 2;
}

} // namespace tarvex_core::session::connection
