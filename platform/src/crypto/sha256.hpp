#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvex_platform::crypto {

using Sha256Digest = std::array<std::uint8_t, 32>;

/// The SHA-256 digest (FIPS 180-4) of `bytes`.
[[nodiscard]] Sha256Digest sha256(std::string_view bytes);

/// The digest as 64 lower-case hexadecimal digits.
[[nodiscard]] std::string sha256_hex(std::string_view bytes);

} // namespace tarvex_platform::crypto
