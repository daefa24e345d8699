#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvex_jsrt::inspector {

/// Where the server listens: a loopback address as text ("127.0.0.1" or "::1") and its port.
struct ListenEndpoint {
    std::string address;
    std::uint16_t port = 0;
};

/// The `Host` value a client that meant this server sends: the address or `localhost`
/// (IPv6 in brackets), always with the server's port. Anything else is a name that merely
/// resolves to loopback, which is how a web page rebinds its own name onto the inspector.
[[nodiscard]] bool is_allowed_host(std::string_view host, const ListenEndpoint& endpoint);

/// Whether a WebSocket upgrade from a page of `origin` is accepted: no `Origin` at all (not a
/// browser), a loopback page (`http(s)://127.0.0.1`, `localhost` or `[::1]`, any port), the
/// DevTools front end (`devtools://devtools`), or one of `extra_origins` exactly.
[[nodiscard]] bool is_allowed_origin(std::optional<std::string_view> origin,
                                     std::span<const std::string> extra_origins);

} // namespace tarvex_jsrt::inspector
