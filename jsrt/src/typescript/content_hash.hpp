#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tarvex_jsrt::typescript {

using Sha256Digest = std::array<std::uint8_t, 32>;

/// SHA-256 of `bytes`.
[[nodiscard]] Sha256Digest sha256(std::string_view bytes);

/// SHA-256 over `parts` as 64 lower-case hex digits. Each part is preceded by its length, so
/// moving text from one part to the next changes the hash.
[[nodiscard]] std::string content_hash(std::initializer_list<std::string_view> parts);

} // namespace tarvex_jsrt::typescript
