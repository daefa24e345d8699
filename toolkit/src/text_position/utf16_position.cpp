/*
 * Converts between UTF-8 byte offsets and UTF-16 indices by walking the text from its start and
 * adding up bytes and units side by side. Both directions stop before the character that would
 * pass the limit, which is what snaps a position to a character start.
 */
#include "text_position/utf16_position.hpp"

namespace tarvex_toolkit::text_position {

namespace {
struct Character {
    std::size_t bytes;
    std::size_t units;
};

bool is_ascii(char byte) { return static_cast<unsigned char>(byte) < 0x80; }

// The length of the character starting at `at`, in bytes and in UTF-16 units.
Character character_at(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t bytes = 1;
    // Continuation bytes (0x80 to 0xbf) and the leads 0xc0 and 0xc1 match no branch and keep a
    // length of 1.
    if (lead >= 0xf0 && lead <= 0xf4) {
        bytes = 4;
    } else if (lead >= 0xe0) {
        bytes = 3;
    } else if (lead >= 0xc2 && lead < 0xe0) {
        bytes = 2;
    }
    // A sequence cut off by the end of the text counts as a single byte, so the loop below never
    // reads past it.
    if (bytes == 1 || at + bytes > text.size()) return {1, 1};
    for (std::size_t i = 1; i < bytes; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xc0) != 0x80) return {1, 1};
    }
    // Four-byte characters lie above U+FFFF and take a surrogate pair in UTF-16, hence two units.
    return {bytes, bytes == 4 ? 2u : 1u};
}
} // namespace

std::size_t utf16_index(std::string_view text, std::size_t offset) {
    std::size_t at = 0;
    std::size_t index = 0;
    while (at < text.size()) {
        // ASCII, most of any text, is one byte and one unit: no need to decode it.
        if (is_ascii(text[at])) {
            if (at + 1 > offset) break;
            ++at;
            ++index;
            continue;
        }
        const Character next = character_at(text, at);
        // Offset 1 in a two-byte character: 0 + 2 > 1, so the index stays 0.
        if (at + next.bytes > offset) break;
        at += next.bytes;
        index += next.units;
    }
    return index;
}

std::size_t byte_offset(std::string_view text, std::size_t index) {
    std::size_t at = 0;
    std::size_t units = 0;
    while (at < text.size()) {
        if (is_ascii(text[at])) {
            if (units + 1 > index) break;
            ++at;
            ++units;
            continue;
        }
        const Character next = character_at(text, at);
        // Index 1 in a surrogate pair: 0 + 2 > 1, so the result stays at byte 0.
        if (units + next.units > index) break;
        at += next.bytes;
        units += next.units;
    }
    return at;
}

} // namespace tarvex_toolkit::text_position
