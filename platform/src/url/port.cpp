/*
 * Reads a port number from text, refusing it at the first byte that does not fit.
 */
#include "url/port.hpp"

#include <limits>

namespace tarvex_platform::url {

std::optional<std::uint16_t> parse_port(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Checked after each digit, so value stays below 655360 and cannot overflow on long input.
        if (value > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

} // namespace tarvex_platform::url
