#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvex_platform::crypto {

using Sha512Digest = std::array<std::uint8_t, 64>;
using Sha1Digest = std::array<std::uint8_t, 20>;

/// The SHA-512 digest (FIPS 180-4) of `bytes`.
[[nodiscard]] Sha512Digest sha512(std::string_view bytes);

/// The SHA-512 digest in standard base64 with padding, as subresource integrity strings
/// ("sha512-...") carry it.
[[nodiscard]] std::string sha512_base64(std::string_view bytes);

/// The SHA-1 digest as 40 lower-case hexadecimal digits. Only for checking old published
/// checksums that name nothing stronger; never for anything new.
[[nodiscard]] std::string sha1_hex(std::string_view bytes);

} // namespace tarvex_platform::crypto
