#include "session/connection/vt_parser.hpp"

#include <algorithm>
#include <cstring>

namespace tarvex_core::session::connection {
namespace {

constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kSub = 0x1A;
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kDel = 0x7F;

bool is_printable_ascii(std::uint8_t byte) { return byte >= 0x20 && byte < kDel; }

// Whether all eight bytes of `word` are printable ASCII: none has the high bit, none is
// below 0x20 and none is DEL (the byte-wise "has less than" and "has zero" tests).
bool is_printable_ascii_word(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighBits;
    const std::uint64_t del_bits = word ^ (kOnes * kDel);
    const std::uint64_t has_del = (del_bits - kOnes) & ~del_bits & kHighBits;
    return ((word & kHighBits) | below_space | has_del) == 0;
}

// U+0080 to U+009F, the C1 controls, are never shown; in UTF-8 they are C2 80 to C2 9F.
bool is_c1_control(char32_t scalar) { return scalar >= 0x80 && scalar <= 0x9F; }

bool starts_with_c1_control(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<std::uint8_t>(bytes[0]) == 0xC2 &&
           static_cast<std::uint8_t>(bytes[1]) <= 0x9F;
}

// The end of the run of printable ASCII and complete, valid, non-control UTF-8 characters
// that starts at `at`. Received text is mostly ASCII, so it is checked a word at a time
// wherever eight printable bytes in a row allow it.
std::size_t printable_run_end(std::string_view bytes, std::size_t at) {
    std::uint64_t word = 0;
    while (at < bytes.size()) {
        if (at + sizeof word <= bytes.size()) {
            std::memcpy(&word, bytes.data() + at, sizeof word);
            if (is_printable_ascii_word(word)) {
                at += sizeof word;
                continue;
            }
        }
        // Byte by byte up to the next word boundary.
        const std::size_t stop = std::min(bytes.size(), at + sizeof word);
        while (at < stop) {
            const auto byte = static_cast<std::uint8_t>(bytes[at]);
            if (is_printable_ascii(byte)) {
                ++at;
                continue;
            }
            if (byte < 0x80) return at;
            const std::string_view rest = bytes.substr(at);
            const std::size_t length = valid_sequence_length(rest);
            if (length == 0 || starts_with_c1_control(rest)) return at;
            at += length;
        }
    }
    return at;
}

} // namespace

VtParser::VtParser(VtHandler& handler) : handler_(handler) {}

void VtParser::feed(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (state_ == State::Ground) {
            at = feed_ground(bytes, at);
            continue;
        }
        if (state_ == State::OscString) {
            at = feed_osc(bytes, at);
            continue;
        }
        step(static_cast<std::uint8_t>(bytes[at++]));
    }
}

std::size_t VtParser::feed_ground(std::string_view bytes, std::size_t at) {
    const auto byte = static_cast<std::uint8_t>(bytes[at]);
    const auto emit = [this](char32_t scalar) { print_scalar(scalar); };
    if (decoder_.is_pending()) {
        if (byte >= 0x80 && byte <= 0xBF) {
            decoder_.feed(byte, emit);
            return at + 1;
        }
        decoder_.abandon();
        print_scalar(kReplacementCharacter);
    }
    const std::size_t end = printable_run_end(bytes, at);
    if (end > at) {
        handler_.print(bytes.substr(at, end - at));
        return end;
    }
    if (byte < 0x80) {
        step(byte);
    } else {
        // An invalid byte, a C1 control or a character cut off by the end of the input.
        decoder_.feed(byte, emit);
    }
    return at + 1;
}

// Collects the OSC payload up to the next control byte in one step.
std::size_t VtParser::feed_osc(std::string_view bytes, std::size_t at) {
    std::size_t end = at;
    while (end < bytes.size() && static_cast<std::uint8_t>(bytes[end]) >= 0x20)
        ++end;
    if (end == at) {
        step(static_cast<std::uint8_t>(bytes[at]));
        return at + 1;
    }
    const std::size_t room = kMaxOscBytes - std::min(kMaxOscBytes, osc_.size());
    if (end - at > room) osc_truncated_ = true;
    osc_.append(bytes.substr(at, std::min(end - at, room)));
    return end;
}

void VtParser::print_scalar(char32_t scalar) {
    if (is_c1_control(scalar)) return;
    std::string encoded;
    append_utf8(encoded, scalar);
    handler_.print(encoded);
}

void VtParser::step(std::uint8_t byte) {
    if (byte == kCan || byte == kSub) {
        handler_.execute(byte);
        enter(State::Ground);
        return;
    }
    if (byte == kEsc) {
        if (state_ == State::OscString) dispatch_osc();
        enter(State::Escape);
        return;
    }
    switch (state_) {
    case State::Ground:
        if (byte < 0x20) handler_.execute(byte);
        return;
    case State::Escape:
    case State::EscapeIntermediate:
        step_escape(byte);
        return;
    case State::CsiParam:
    case State::CsiIntermediate:
    case State::CsiIgnore:
        step_csi(byte);
        return;
    case State::OscString:
        step_osc(byte);
        return;
    case State::IgnoredString:
        return;
    }
}

void VtParser::step_escape(std::uint8_t byte) {
    if (byte < 0x20) {
        handler_.execute(byte);
        return;
    }
    if (byte >= kDel) return;
    if (byte <= 0x2F) {
        collect_intermediate(byte);
        state_ = State::EscapeIntermediate;
        return;
    }
    if (state_ == State::Escape) {
        switch (byte) {
        case '[':
            enter(State::CsiParam);
            return;
        case ']':
            enter(State::OscString);
            return;
        case 'P': // DCS
        case 'X': // SOS
        case '^': // PM
        case '_': // APC
            enter(State::IgnoredString);
            return;
        default:
            break;
        }
    }
    handler_.esc_dispatch(std::string_view(intermediates_.data(), intermediate_count_), byte);
    enter(State::Ground);
}

void VtParser::step_csi(std::uint8_t byte) {
    if (byte < 0x20) {
        handler_.execute(byte);
        return;
    }
    if (byte >= kDel) return;
    if (byte >= 0x40) {
        if (state_ != State::CsiIgnore) dispatch_csi(byte);
        enter(State::Ground);
        return;
    }
    if (state_ == State::CsiIgnore) return;
    if (byte <= 0x2F) {
        state_ = collect_intermediate(byte) ? State::CsiIntermediate : State::CsiIgnore;
        return;
    }
    // A parameter byte after an intermediate is malformed: the sequence is skipped.
    if (state_ == State::CsiIntermediate) {
        state_ = State::CsiIgnore;
        return;
    }
    add_csi_parameter(byte);
}

void VtParser::step_osc(std::uint8_t byte) {
    if (byte == kBel) {
        dispatch_osc();
        enter(State::Ground);
        return;
    }
    if (byte < 0x20) return;
    if (osc_.size() >= kMaxOscBytes) {
        osc_truncated_ = true;
        return;
    }
    osc_ += static_cast<char>(byte);
}

void VtParser::enter(State state) {
    // A character cut off by a control or escape is replaced, not silently dropped.
    if (decoder_.abandon()) print_scalar(kReplacementCharacter);
    state_ = state;
    switch (state) {
    case State::Escape:
        intermediate_count_ = 0;
        return;
    case State::CsiParam:
        intermediate_count_ = 0;
        item_count_ = 0;
        value_open_ = false;
        csi_truncated_ = false;
        return;
    case State::OscString:
        osc_.clear();
        osc_truncated_ = false;
        return;
    case State::Ground:
    case State::EscapeIntermediate:
    case State::CsiIntermediate:
    case State::CsiIgnore:
    case State::IgnoredString:
        return;
    }
}

bool VtParser::collect_intermediate(std::uint8_t byte) {
    if (intermediate_count_ == intermediates_.size()) return false;
    intermediates_[intermediate_count_++] = static_cast<char>(byte);
    return true;
}

void VtParser::add_csi_parameter(std::uint8_t byte) {
    if (byte >= '0' && byte <= '9') {
        const unsigned digit = byte - '0';
        if (value_open_) {
            CsiItem& item = items_[item_count_ - 1];
            item.value = static_cast<std::uint16_t>(
                std::min<unsigned>(item.value * 10u + digit, kMaxCsiValue));
            return;
        }
        add_csi_item({CsiItemKind::Value, static_cast<std::uint16_t>(digit)});
        value_open_ = !csi_truncated_;
        return;
    }
    value_open_ = false;
    switch (byte) {
    case ';':
        add_csi_item({CsiItemKind::Separator, byte});
        return;
    case ':':
        add_csi_item({CsiItemKind::SubSeparator, byte});
        return;
    default:
        add_csi_item({CsiItemKind::Marker, byte});
        return;
    }
}

void VtParser::add_csi_item(CsiItem item) {
    if (item_count_ == items_.size()) {
        csi_truncated_ = true;
        return;
    }
    items_[item_count_++] = item;
}

void VtParser::dispatch_csi(std::uint8_t final_byte) {
    handler_.csi_dispatch(std::span<const CsiItem>(items_.data(), item_count_),
                          csi_truncated_ ? Truncation::Truncated : Truncation::Complete,
                          std::string_view(intermediates_.data(), intermediate_count_), final_byte);
}

void VtParser::dispatch_osc() {
    osc_parts_.clear();
    std::string_view rest = osc_;
    while (true) {
        const std::size_t separator = rest.find(';');
        osc_parts_.push_back(rest.substr(0, separator));
        if (separator == std::string_view::npos) break;
        rest.remove_prefix(separator + 1);
    }
    handler_.osc_dispatch(osc_parts_,
                          osc_truncated_ ? Truncation::Truncated : Truncation::Complete);
}

} // namespace tarvex_core::session::connection
