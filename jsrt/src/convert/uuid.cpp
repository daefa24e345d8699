#include "convert/uuid.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace tarvex_jsrt::convert {
namespace {

constexpr std::string_view kUrnPrefix = "urn:uuid:";
constexpr std::size_t kSimpleLength = 32;
constexpr std::size_t kHyphenatedLength = 36;
constexpr std::array<std::size_t, 4> kHyphenPositions = {8, 13, 18, 23};

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

std::string_view strip_wrapping(std::string_view text) {
    if (starts_with_ignoring_case(text, kUrnPrefix)) return text.substr(kUrnPrefix.size());
    if (text.size() >= 2 && text.front() == '{' && text.back() == '}') {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

bool is_hyphen_position(std::size_t index) {
    return std::find(kHyphenPositions.begin(), kHyphenPositions.end(), index) !=
           kHyphenPositions.end();
}

} // namespace

std::expected<Uuid, std::string> parse_uuid(std::string_view text) {
    const std::string_view body = strip_wrapping(text);
    const bool hyphenated = body.size() == kHyphenatedLength;
    if (!hyphenated && body.size() != kSimpleLength) {
        return std::unexpected(fmt::format(
            "invalid length: expected 32 hex digits or the 36-character hyphenated form, found {}",
            body.size()));
    }
    Uuid uuid;
    std::size_t digit = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (hyphenated && is_hyphen_position(i)) {
            if (c != '-') {
                return std::unexpected(fmt::format(
                    "invalid group separator: expected `-` at position {}, found `{}`", i + 1, c));
            }
            continue;
        }
        const int value = hex_value(c);
        if (value < 0) {
            return std::unexpected(fmt::format(
                "invalid character: expected a hex digit, found `{}` at position {}", c, i + 1));
        }
        uuid.bytes[digit / 2] |= static_cast<std::uint8_t>(digit % 2 == 0 ? value << 4 : value);
        ++digit;
    }
    return uuid;
}

std::string format_uuid(const Uuid& uuid) {
    std::string text;
    text.reserve(kHyphenatedLength);
    for (std::size_t i = 0; i < uuid.bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += fmt::format("{:02x}", uuid.bytes[i]);
    }
    return text;
}

} // namespace tarvex_jsrt::convert
