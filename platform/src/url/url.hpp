#pragma once

#include "error/error.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex_platform::url {

/// An absolute URL of a scheme with a host, as link checks and the HTTP client take it. Every field
/// is an owned copy; `text` is the normalised form, built from the other fields, and is what should
/// be handed on (to a browser, to the HTTP client) so that what was checked is what is used.
struct Url {
    /// The normalised URL: lower-case scheme and host, dot segments removed, a default port
    /// dropped, spaces, controls and non-ASCII bytes percent-encoded.
    std::string text;
    /// Lower case, without the ":".
    std::string scheme;
    /// Lower-case ASCII; an international name in its punycode form; an IPv6 address in
    /// brackets; an IPv4 address in dotted decimal. Empty when the URL has none (`file:`).
    std::string host;
    /// Present only when the URL names a port other than the scheme's default.
    std::optional<std::uint16_t> port;
    /// Always begins with "/".
    std::string path;
    /// Without the "?"; absent when the URL has no "?".
    std::optional<std::string> query;
    /// Without the "#"; absent when the URL has no "#".
    std::optional<std::string> fragment;
    /// Whether a user name or password came before the host.
    bool has_user_info = false;
};

/// Parses an absolute URL as `parse_url_record` does. Fails on text holding a backslash or a
/// control character (anything below 0x20, and 0x7F), since parsers disagree on those and a
/// link that reads one way to us must not read another way to the browser; and on text the
/// parser refuses (no scheme, a bad host or port) or whose scheme has no host ("mailto:").
[[nodiscard]] Result<Url> parse_url(std::string_view text);

/// Whether `host` (as `Url::host` gives it) names this machine: "localhost", an address in
/// 127.0.0.0/8, or "[::1]".
[[nodiscard]] bool is_loopback_host(std::string_view host);

} // namespace tarvex_platform::url
