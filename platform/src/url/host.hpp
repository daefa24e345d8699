#pragma once

#include "error/error.hpp"

#include <string>
#include <string_view>

namespace tarvex_platform::url {

enum class HostKind {
    /// The host of a special URL: a domain made ASCII through UTS #46, or an IP address.
    Special,
    /// The host of any other URL: kept as written, C0 controls and non-ASCII escaped.
    Opaque,
};

/// `input` read as a URL host and serialised: a domain in lower-case ASCII (international
/// labels in punycode), IPv4 in dotted decimal, IPv6 in brackets in its shortest form. Fails
/// on forbidden characters, a label UTS #46 refuses, or a malformed address.
[[nodiscard]] Result<std::string> parse_host(std::string_view input, HostKind kind);

} // namespace tarvex_platform::url
