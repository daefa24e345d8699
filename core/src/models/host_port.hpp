#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvex_core::models {

/// A decimal port from 0 to 65535: digits only, after one optional "+". No blanks are allowed;
/// trim first where they are. None for anything else, the empty text included.
[[nodiscard]] std::optional<std::uint16_t> parse_port(std::string_view text);

/// "host" or "host:port", as views into the text that was split.
struct HostPort {
    std::string_view host;
    std::optional<std::uint16_t> port;
};

/// `text` split at its last ":" when what follows is a port (`parse_port`); otherwise all of
/// it is the host and there is no port. The host is neither trimmed nor case-folded.
[[nodiscard]] HostPort split_host_port(std::string_view text);

} // namespace tarvex_core::models
