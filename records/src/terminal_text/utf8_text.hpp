#pragma once

#include "text/utf8.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvex_records::terminal_text {

using tarvex_platform::text::append_utf8;
using tarvex_platform::text::is_valid_utf8;
using tarvex_platform::text::kReplacementCharacter;
using tarvex_platform::text::to_valid_utf8_lossy;
/// U+FFFD encoded as UTF-8.
inline constexpr std::string_view kReplacementText = "\xEF\xBF\xBD";

/// The length of the complete, valid UTF-8 sequence at the start of `bytes`, or 0 when the
/// bytes there are invalid or cut off. Inline: the terminal's text scan calls it per character.
[[nodiscard]] inline std::size_t valid_sequence_length(std::string_view bytes) {
    if (bytes.empty()) return 0;
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = at(0);
    if (lead < 0x80) return 1;
    // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (bytes.size() < length || at(1) < low || at(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((at(i) & 0xC0) != 0x80) return 0;
    }
    return length;
}

/// The largest character boundary of `text` at or below min(`offset`, size).
[[nodiscard]] std::size_t floor_char_boundary(std::string_view text, std::uint64_t offset);

using tarvex_platform::text::trim_white_space;

/// A byte-at-a-time UTF-8 decoder for input that arrives in pieces. Each completed scalar,
/// or U+FFFD for each maximal invalid subpart, is passed to the callback, so the result
/// matches `tarvex_platform::text::to_valid_utf8_lossy` of the whole input.
class Utf8Decoder {
public:
    /// Takes one byte; may call `on_scalar` twice (U+FFFD for a broken sequence, then the
    /// character that began with this byte).
    template <typename OnScalar> void feed(std::uint8_t byte, OnScalar&& on_scalar) {
        if (needed_ == 0) {
            start(byte, on_scalar);
            return;
        }
        if (byte < lower_ || byte > upper_) {
            reset();
            on_scalar(kReplacementCharacter);
            start(byte, on_scalar);
            return;
        }
        lower_ = kContinuationLow;
        upper_ = kContinuationHigh;
        code_point_ = (code_point_ << 6) | (byte & 0x3F);
        if (++seen_ < needed_) return;
        const char32_t done = code_point_;
        reset();
        on_scalar(done);
    }

    /// True while a sequence has begun and is not yet complete.
    [[nodiscard]] bool is_pending() const { return needed_ != 0; }

    /// Forgets an unfinished sequence; true when there was one (the caller owes a U+FFFD).
    bool abandon() {
        const bool pending = is_pending();
        reset();
        return pending;
    }

private:
    static constexpr std::uint8_t kContinuationLow = 0x80;
    static constexpr std::uint8_t kContinuationHigh = 0xBF;

    template <typename OnScalar> void start(std::uint8_t byte, OnScalar& on_scalar) {
        if (byte < 0x80) {
            on_scalar(static_cast<char32_t>(byte));
        } else if (byte >= 0xC2 && byte <= 0xDF) {
            needed_ = 1;
            code_point_ = byte & 0x1F;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            // Overlong forms and UTF-16 surrogates are refused at the second byte.
            if (byte == 0xE0) lower_ = 0xA0;
            if (byte == 0xED) upper_ = 0x9F;
            needed_ = 2;
            code_point_ = byte & 0x0F;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            if (byte == 0xF0) lower_ = 0x90;
            if (byte == 0xF4) upper_ = 0x8F;
            needed_ = 3;
            code_point_ = byte & 0x07;
        } else {
            on_scalar(kReplacementCharacter);
        }
    }

    void reset() {
        code_point_ = 0;
        needed_ = 0;
        seen_ = 0;
        lower_ = kContinuationLow;
        upper_ = kContinuationHigh;
    }

    char32_t code_point_ = 0;
    std::uint8_t needed_ = 0;
    std::uint8_t seen_ = 0;
    std::uint8_t lower_ = kContinuationLow;
    std::uint8_t upper_ = kContinuationHigh;
};

} // namespace tarvex_records::terminal_text
