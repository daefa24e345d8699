#include "server_config/host_port.hpp"

#include "url/port.hpp"

namespace tarvex_records::server_config {

HostPort split_host_port(std::string_view text) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return {text, std::nullopt};
    const std::optional<std::uint16_t> port =
        tarvex_platform::url::parse_port(text.substr(colon + 1));
    if (!port) return {text, std::nullopt};
    return {text.substr(0, colon), port};
}

} // namespace tarvex_records::server_config
