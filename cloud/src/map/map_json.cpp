#include "map/map_json.hpp"

#include "json/messages.hpp"
#include "text/ascii.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace tarvex_cloud::map {
namespace {

using tarvex_platform::Error;

constexpr std::string_view kUuidExpectation = "a UUID string";
constexpr std::string_view kTimestampExpectation = "an RFC 3339 formatted date and time string";
constexpr std::string_view kFloatName = "f32";
constexpr std::string_view kUtcZone = "UTC";

constexpr std::array<std::int8_t, 256> make_map_hex_digits() {
    std::array<std::int8_t, 256> digits{};
    digits.fill(-1);
    for (int c = '0'; c <= '9'; ++c)
        digits[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        digits[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c)
        digits[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
    return digits;
}
constexpr std::array<std::int8_t, 256> kMapHexDigits = make_map_hex_digits();

// Every id in a map file is in the hyphenated form, read here in one pass; anything else
// goes to the full parser, which gives the errors.
std::optional<Uuid> parse_hyphenated_uuid(std::string_view text) {
    constexpr std::size_t kHyphenated = 36;
    if (text.size() != kHyphenated || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
        text[23] != '-') {
        return std::nullopt;
    }
    // Where each byte's two digits start; a digit that is none is negative, and one check of
    // them all after the loop keeps it free of branches.
    constexpr std::array<std::uint8_t, 16> kDigitsAt = {0,  2,  4,  6,  9,  11, 14, 16,
                                                        19, 21, 24, 26, 28, 30, 32, 34};
    Uuid uuid;
    int invalid = 0;
    for (std::size_t i = 0; i < kDigitsAt.size(); ++i) {
        const int high = kMapHexDigits[static_cast<unsigned char>(text[kDigitsAt[i]])];
        const int low = kMapHexDigits[static_cast<unsigned char>(text[kDigitsAt[i] + 1u])];
        invalid |= high | low;
        uuid.bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    if (invalid < 0) return std::nullopt;
    return uuid;
}

Result<Uuid> parse_uuid_text(std::string_view text) {
    if (std::optional<Uuid> plain = parse_hyphenated_uuid(text)) return *plain;
    auto parsed = tarvex_platform::uuid::parse_uuid(text);
    if (!parsed) return std::unexpected(Error("UUID parsing failed: " + parsed.error().message()));
    return parsed;
}

// A string is read as `parse`; anything else is the invalid-type error naming `expected`.
template <typename T, typename Parse>
Result<void> read_text_scalar(json::Reader& reader, std::string_view expected, Parse parse,
                              T& out) {
    auto kind = reader.peek();
    if (!kind) return std::unexpected(std::move(kind.error()));
    if (*kind != json::ValueKind::String) return std::unexpected(reader.invalid_type(expected));
    auto text = reader.read_string();
    if (!text) return std::unexpected(std::move(text.error()));
    auto parsed = parse(*text);
    if (!parsed) return std::unexpected(reader.error(parsed.error().message()));
    out = *parsed;
    return {};
}

template <typename T, typename Parse>
Result<void> read_value_scalar(const json::Value& value, std::string_view expected, Parse parse,
                               T& out) {
    const std::string* text = value.as_string();
    if (text == nullptr) {
        return std::unexpected(Error(json::invalid_type_message(json::found_in(value), expected)));
    }
    auto parsed = parse(*text);
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    out = *parsed;
    return {};
}

} // namespace

Result<void> MapCodec<Uuid>::read(json::Reader& reader, Uuid& out) {
    return read_text_scalar(reader, kUuidExpectation, parse_uuid_text, out);
}

Result<void> MapCodec<Uuid>::read(const json::Value& value, Uuid& out) {
    return read_value_scalar(value, kUuidExpectation, parse_uuid_text, out);
}

void MapCodec<Uuid>::write(json::Writer& writer, const Uuid& value) {
    writer.write_string(tarvex_platform::uuid::format_uuid(value));
}

Result<void> MapCodec<UtcTime>::read(json::Reader& reader, UtcTime& out) {
    return read_text_scalar(reader, kTimestampExpectation, parse_map_timestamp, out);
}

Result<void> MapCodec<UtcTime>::read(const json::Value& value, UtcTime& out) {
    return read_value_scalar(value, kTimestampExpectation, parse_map_timestamp, out);
}

void MapCodec<UtcTime>::write(json::Writer& writer, UtcTime value) {
    writer.write_string(tarvex_platform::date_time::format_rfc3339(value));
}

Result<void> MapCodec<float>::read(const json::Value& value, float& out) {
    const std::optional<double> number = value.as_f64();
    if (!number) {
        return std::unexpected(
            Error(json::invalid_type_message(json::found_in(value), kFloatName)));
    }
    const float narrowed = json::detail::narrow_to_float(*number);
    if (std::isinf(narrowed)) {
        return std::unexpected(
            Error(json::invalid_value_message(json::found_in(value), kFloatName)));
    }
    out = narrowed;
    return {};
}

Result<UtcTime> parse_map_timestamp(std::string_view text) {
    std::string_view rest = text;
    while (!rest.empty() && tarvex_platform::text::is_ascii_white_space(rest.back())) {
        rest.remove_suffix(1);
    }
    if (!rest.ends_with(kUtcZone)) return tarvex_platform::date_time::parse_rfc3339(rest);
    std::string zulu(rest.substr(0, rest.size() - kUtcZone.size()));
    zulu += 'Z';
    return tarvex_platform::date_time::parse_rfc3339(zulu);
}

Result<json::Value> parse_answer(std::string_view text) {
    return json::parse(text, {.duplicate_keys = json::DuplicateKeys::KeepLast});
}

} // namespace tarvex_cloud::map
