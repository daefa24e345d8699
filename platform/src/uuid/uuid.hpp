#pragma once

#include "error/error.hpp"
#include "json/codec.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvex_platform::uuid {

/// A UUID as its 16 bytes in text order. Ordered byte by byte, so sets and maps of them sort
/// the way their lower-case texts do.
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};
    auto operator<=>(const Uuid&) const = default;
};

/// Reads a UUID: the hyphenated 8-4-4-4-12 form or 32 hex digits in a row, either of them
/// also wrapped in braces or after "urn:uuid:"; hex digits in either case. The error is the
/// reason alone, e.g. "invalid length: expected 32 hex digits or the 36-character hyphenated
/// form, found 5".
[[nodiscard]] Result<Uuid> parse_uuid(std::string_view text);

/// The hyphenated lower-case form: 36 characters, 8-4-4-4-12.
[[nodiscard]] std::string format_uuid(const Uuid& uuid);

/// A new random (version 4) UUID, from a generator seeded once per thread by the system.
[[nodiscard]] Uuid random_uuid_v4();

} // namespace tarvex_platform::uuid

namespace tarvex_platform::json {

/// A UUID is written as its hyphenated lower-case text and read from any text `parse_uuid`
/// accepts.
template <> struct Codec<uuid::Uuid> {
    static Result<void> read(Reader& reader, uuid::Uuid& out);
    static Result<void> read(const Value& value, uuid::Uuid& out);
    static void write(Writer& writer, const uuid::Uuid& value) {
        writer.write_string(uuid::format_uuid(value));
    }
};

} // namespace tarvex_platform::json
