#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvex_records::server_config {

/// "host" or "host:port", as views into the text that was split.
struct HostPort {
    std::string_view host;
    std::optional<std::uint16_t> port;
};

/// `text` split at its last ":" when what follows is a port (`tarvex_platform::url::parse_port`);
/// otherwise all of it is the host and there is no port. The host is neither trimmed nor
/// case-folded.
[[nodiscard]] HostPort split_host_port(std::string_view text);

} // namespace tarvex_records::server_config
