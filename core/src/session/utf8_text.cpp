#include "session/utf8_text.hpp"

#include <algorithm>
#include <array>

namespace tarvex_core::session {
namespace {

bool is_continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The White_Space property of the Unicode character database.
bool is_white_space(char32_t c) {
    constexpr std::array<char32_t, 9> kSingles = {0x20,   0x85,   0xA0,   0x1680, 0x2028,
                                                  0x2029, 0x202F, 0x205F, 0x3000};
    if (c >= 0x09 && c <= 0x0D) return true;
    if (c >= 0x2000 && c <= 0x200A) return true;
    return std::find(kSingles.begin(), kSingles.end(), c) != kSingles.end();
}

// Decodes the valid sequence of `length` bytes at `at`.
char32_t decode_at(std::string_view at, std::size_t length) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(at[i]); };
    switch (length) {
    case 1:
        return byte(0);
    case 2:
        return (char32_t{byte(0)} & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
        return (char32_t{byte(0)} & 0x0F) << 12 | (char32_t{byte(1)} & 0x3F) << 6 |
               (byte(2) & 0x3F);
    default:
        return (char32_t{byte(0)} & 0x07) << 18 | (char32_t{byte(1)} & 0x3F) << 12 |
               (char32_t{byte(2)} & 0x3F) << 6 | (byte(3) & 0x3F);
    }
}

} // namespace

void append_utf8(std::string& out, char32_t scalar) {
    if (scalar < 0x80) {
        out += static_cast<char>(scalar);
    } else if (scalar < 0x800) {
        out += static_cast<char>(0xC0 | (scalar >> 6));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    } else if (scalar < 0x10000) {
        out += static_cast<char>(0xE0 | (scalar >> 12));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (scalar >> 18));
        out += static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    }
}

std::size_t valid_sequence_length(std::string_view bytes) {
    if (bytes.empty()) return 0;
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint8_t lower = 0x80;
    std::uint8_t upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) lower = 0xA0;
        if (lead == 0xED) upper = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) lower = 0x90;
        if (lead == 0xF4) upper = 0x8F;
    } else {
        return 0;
    }
    if (bytes.size() < length) return 0;
    const auto second = static_cast<std::uint8_t>(bytes[1]);
    if (second < lower || second > upper) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!is_continuation(static_cast<std::uint8_t>(bytes[i]))) return 0;
    }
    return length;
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<std::uint8_t>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = valid_sequence_length(bytes.substr(i));
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string to_valid_utf8(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + kReplacementText.size());
    Utf8Decoder decoder;
    const auto emit = [&out](char32_t c) { append_utf8(out, c); };
    for (const char byte : bytes)
        decoder.feed(static_cast<std::uint8_t>(byte), emit);
    if (decoder.abandon()) out += kReplacementText;
    return out;
}

std::size_t floor_char_boundary(std::string_view text, std::uint64_t offset) {
    std::size_t at = static_cast<std::size_t>(std::min<std::uint64_t>(offset, text.size()));
    while (at > 0 && at < text.size() && is_continuation(static_cast<std::uint8_t>(text[at]))) {
        --at;
    }
    return at;
}

std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = valid_sequence_length(text);
        if (length == 0 || !is_white_space(decode_at(text, length))) break;
        text.remove_prefix(length);
    }
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        while (start > 0 && is_continuation(static_cast<std::uint8_t>(text[start])))
            --start;
        const std::string_view last = text.substr(start);
        const std::size_t length = valid_sequence_length(last);
        if (length != last.size() || !is_white_space(decode_at(last, length))) break;
        text.remove_suffix(last.size());
    }
    return text;
}

} // namespace tarvex_core::session
