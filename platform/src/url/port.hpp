#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvex_platform::url {

/// A decimal port from 0 to 65535: digits only, after one optional "+". No blanks are allowed;
/// trim first where they are. None for anything else, the empty text included.
[[nodiscard]] std::optional<std::uint16_t> parse_port(std::string_view text);

} // namespace tarvex_platform::url
