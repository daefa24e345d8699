#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// Addresses a grant naming a host name must never lead to: whatever a name resolves to, a
// connection made for it is refused when the address is this machine's or a private network's.

namespace tarvex_platform::url {

/// Loopback (127/8), unspecified or "this network" (0/8), private (10/8, 172.16/12,
/// 192.168/16, shared 100.64/10), link-local (169.254/16), multicast (224/4), reserved and
/// broadcast (240/4).
[[nodiscard]] bool is_internal_ipv4(const std::array<std::uint8_t, 4>& address);

/// Unspecified (::), loopback (::1), link-local (fe80::/10), site-local (fec0::/10), unique
/// local (fc00::/7), multicast (ff00::/8); the forms carrying an IPv4 address (mapped
/// ::ffff:0:0/96, compatible ::/96, NAT64 64:ff9b::/96, 6to4 2002::/16) as that address.
[[nodiscard]] bool is_internal_ipv6(const std::array<std::uint8_t, 16>& address);

/// A URL host as `Url::host` serialises it ("127.0.0.1", "[::1]"): whether the address is
/// internal, or nothing when the host is a domain.
[[nodiscard]] std::optional<bool> internal_host_literal(std::string_view host);

} // namespace tarvex_platform::url
