/*
 * Finds character boundaries and trims Unicode white space in UTF-8 text, working on views without
 * copying. Both functions tell the inside of a character by its continuation bytes, and trimming
 * stops at bytes that do not decode.
 */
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
    // U+200B lies just past this range, so it is not trimmed.
    if (c >= 0x2000 && c <= 0x200A) return true;
    return std::find(kSingles.begin(), kSingles.end(), c) != kSingles.end();
}

} // namespace

std::size_t floor_char_boundary(std::string_view text, std::uint64_t offset) {
    std::size_t at = static_cast<std::size_t>(std::min<std::uint64_t>(offset, text.size()));
    // In the bytes 61 C3 A9, offset 2 moves back to 1, while 3, the end of the text, stays.
    while (at > 0 && at < text.size() && is_continuation(static_cast<std::uint8_t>(text[at]))) {
        --at;
    }
    return at;
}

std::string_view trim_white_space(std::string_view text) {
    using tarvex_platform::text::decode_utf8;
    while (!text.empty()) {
        const auto first = decode_utf8(text, 0);
        if (!first.valid || !is_white_space(first.code_point)) break;
        text.remove_prefix(first.length);
    }
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        while (start > 0 && is_continuation(static_cast<std::uint8_t>(text[start])))
            --start;
        const auto last = decode_utf8(text, start);
        // The character must reach the end exactly: a space followed by a stray continuation byte
        // decodes one byte short, which stops the trim.
        if (!last.valid || start + last.length != text.size() || !is_white_space(last.code_point)) {
            break;
        }
        text.remove_suffix(last.length);
    }
    return text;
}

} // namespace tarvex_core::session
