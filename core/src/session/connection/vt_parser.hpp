#pragma once

#include "session/connection/limits.hpp"
#include "session/utf8_text.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_core::session::connection {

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
/// end. Input may be cut anywhere: state carries over from one `feed` to the next. Every
/// buffer has a limit in limits.hpp.
class VtParser {
public:
    /// The most parameters an SGR sequence may have to go to `VtHandler::sgr_dispatch`.
    static constexpr std::size_t kMaxDirectSgrValues = 32;

    /// `handler` is borrowed and must outlive the parser.
    explicit VtParser(VtHandler& handler);

    void feed(std::string_view bytes);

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

    std::size_t feed_ground(std::string_view bytes, std::size_t at);
    std::size_t feed_whole_csi(std::string_view bytes, std::size_t at);
    std::size_t feed_whole_sgr(std::string_view bytes, std::size_t at);
    std::size_t feed_osc(std::string_view bytes, std::size_t at);
    std::size_t feed_whole_osc(std::string_view bytes, std::size_t at);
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
    std::vector<std::string_view> osc_parts_;
};

} // namespace tarvex_core::session::connection
