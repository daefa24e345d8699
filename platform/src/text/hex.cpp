/*
 * Looks up each half byte in a digit table, so 0x2f comes out as "2f"; the exact length is
 * reserved up front.
 */
#include "text/hex.hpp"

#include <string_view>

namespace tarvex_platform::text {

std::string hex_lower(std::span<const std::uint8_t> bytes) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string text;
    text.reserve(2 * bytes.size());
    for (const std::uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0f];
    }
    return text;
}

} // namespace tarvex_platform::text
