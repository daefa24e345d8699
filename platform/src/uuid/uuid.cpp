/*
 * Reads and writes UUID texts, makes random UUIDs and reads them from JSON. Parsing strips one
 * wrapping, picks the form by length, then packs hex digits two to a byte; formatting walks the
 * bytes and puts hyphens at the matching places. Both JSON overloads go through the same parser
 * and assign their output only on success.
 */
#include "uuid/uuid.hpp"

#include "text/ascii.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace tarvex_platform::uuid {
namespace {

constexpr std::string_view kUrnPrefix = "urn:uuid:";
constexpr std::size_t kSimpleLength = 32;
constexpr std::size_t kHyphenatedLength = 36;
constexpr std::array<std::size_t, 4> kHyphenPositions = {8, 13, 18, 23};
// Byte indexes that get a hyphen in front: four bytes take eight digits, so the hyphen before byte
// 4 lands at text position 8.
constexpr std::array<std::size_t, 4> kBytesBeforeHyphens = {4, 6, 8, 10};

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Removes one wrapping at most. A braced UUID after the URN prefix keeps its braces, and its 38
// characters then fail the length check.
std::string_view strip_wrapping(std::string_view text) {
    if (text.size() >= kUrnPrefix.size() &&
        text::equals_ignoring_ascii_case(text.substr(0, kUrnPrefix.size()), kUrnPrefix)) {
        return text.substr(kUrnPrefix.size());
    }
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

Result<Uuid> parse_uuid(std::string_view text) {
    const std::string_view body = strip_wrapping(text);
    const bool hyphenated = body.size() == kHyphenatedLength;
    if (!hyphenated && body.size() != kSimpleLength) {
        return std::unexpected(Error(fmt::format(
            "invalid length: expected 32 hex digits or the 36-character hyphenated form, found {}",
            body.size())));
    }
    Uuid uuid;
    // Counts hex digits only, while `i` also counts hyphens. Both forms hold 32 digits, so `digit
    // / 2` stays below 16.
    std::size_t digit = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (hyphenated && is_hyphen_position(i)) {
            if (c == '-') continue;
            // Positions in messages start at 1 and count from after any stripped wrapping.
            return std::unexpected(Error(fmt::format(
                "invalid group separator: expected `-` at position {}, found `{}`", i + 1, c)));
        }
        const int value = hex_value(c);
        if (value < 0) {
            return std::unexpected(Error(fmt::format(
                "invalid character: expected a hex digit, found `{}` at position {}", c, i + 1)));
        }
        // The first digit of a pair fills the high half: "a5" gives 0xa0, then 0xa5. The OR relies
        // on the bytes starting at zero.
        uuid.bytes[digit / 2] |= static_cast<std::uint8_t>(digit % 2 == 0 ? value << 4 : value);
        ++digit;
    }
    return uuid;
}

std::string format_uuid(const Uuid& uuid) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string text;
    text.reserve(kHyphenatedLength);
    for (std::size_t i = 0; i < uuid.bytes.size(); ++i) {
        if (std::find(kBytesBeforeHyphens.begin(), kBytesBeforeHyphens.end(), i) !=
            kBytesBeforeHyphens.end()) {
            text += '-';
        }
        text += kDigits[uuid.bytes[i] >> 4];
        text += kDigits[uuid.bytes[i] & 0x0f];
    }
    return text;
}

Uuid random_uuid_v4() {
    // One generator per thread, so calls need no lock.
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    const std::uint64_t halves[2] = {generator(), generator()};
    Uuid uuid;
    std::memcpy(uuid.bytes.data(), halves, uuid.bytes.size());
    constexpr std::size_t kVersionByte = 6;
    constexpr std::size_t kVariantByte = 8;
    // Fixed bits go in after the random fill, which would overwrite them. Version 4 sits in the
    // high half (0xff becomes 0x4f), the variant in the top two bits (0xff becomes 0xbf).
    uuid.bytes[kVersionByte] = static_cast<std::uint8_t>((uuid.bytes[kVersionByte] & 0x0f) | 0x40);
    uuid.bytes[kVariantByte] = static_cast<std::uint8_t>((uuid.bytes[kVariantByte] & 0x3f) | 0x80);
    return uuid;
}

} // namespace tarvex_platform::uuid

namespace tarvex_platform::json {

Result<void> Codec<uuid::Uuid>::read(Reader& reader, uuid::Uuid& out) {
    auto text = reader.read_string();
    if (!text) return std::unexpected(std::move(text.error()));
    auto parsed = uuid::parse_uuid(*text);
    // The parser gives only the reason; the reader builds the final error from it.
    if (!parsed) return std::unexpected(reader.error(parsed.error().message()));
    out = *parsed;
    return {};
}

Result<void> Codec<uuid::Uuid>::read(const Value& value, uuid::Uuid& out) {
    const std::string* text = value.as_string();
    if (text == nullptr) {
        return std::unexpected(Error(invalid_type_message(found_in(value), "a UUID string")));
    }
    auto parsed = uuid::parse_uuid(*text);
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    out = *parsed;
    return {};
}

} // namespace tarvex_platform::json
