#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tarvex_platform::text {

/// Each byte as two lower-case hexadecimal digits, the high half first.
[[nodiscard]] std::string hex_lower(std::span<const std::uint8_t> bytes);

} // namespace tarvex_platform::text
