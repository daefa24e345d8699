#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tarvex_jsrt::convert {

/// A UUID as 16 bytes in text order.
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};
    auto operator<=>(const Uuid&) const = default;
};

/// Reads the hyphenated form, 32 hex digits, either wrapped in braces or after "urn:uuid:";
/// hex digits in either case. The error is the reason alone, e.g. "invalid length: ...".
[[nodiscard]] std::expected<Uuid, std::string> parse_uuid(std::string_view text);

/// The hyphenated lower-case form.
[[nodiscard]] std::string format_uuid(const Uuid& uuid);

} // namespace tarvex_jsrt::convert
