/*
 * Decides from the `Host` and `Origin` header texts whether a request may reach the inspector.
 * Both checks split a name from its port with the same helper and compare text, without resolving
 * names. The host must carry the server's exact port, while a loopback origin may have a different
 * one or none.
 */
#include "inspector/request_checks.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace tarvex_jsrt::inspector {
namespace {

// The IPv6 entry has brackets because `split_authority` leaves them on the name.
constexpr std::array kLoopbackNames = {std::string_view("127.0.0.1"), std::string_view("localhost"),
                                       std::string_view("[::1]")};
constexpr std::array kWebSchemes = {std::string_view("http://"), std::string_view("https://")};
constexpr std::array kDevtoolsOrigins = {std::string_view("devtools://devtools"),
                                         std::string_view("chrome-devtools://devtools")};

bool equals_ignoring_case(std::string_view left, std::string_view right) {
    // The casts matter: `std::tolower` is undefined for negative values, which a plain `char`
    // beyond ASCII can have.
    return std::ranges::equal(left, right, [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

bool is_port_text(std::string_view text) {
    constexpr std::size_t kMaxPortDigits = 5;
    return !text.empty() && text.size() <= kMaxPortDigits &&
           std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

std::string host_form(std::string_view address) {
    if (address.find(':') == std::string_view::npos) return std::string(address);
    return "[" + std::string(address) + "]";
}

// Both members are views into the text that was split, which must outlive them.
struct Authority {
    std::string_view name;
    std::optional<std::string_view> port;
};

// Splits "name[:port]"; the name may be a bracketed IPv6 address. Nothing for malformed text.
std::optional<Authority> split_authority(std::string_view text) {
    std::size_t name_end = 0;
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        name_end = close + 1;
    } else {
        // Without a colon `find` gives `npos`, and the minimum makes the whole text the name.
        name_end = std::min(text.find(':'), text.size());
    }
    const std::string_view rest = text.substr(name_end);
    if (rest.empty()) return Authority{text.substr(0, name_end), std::nullopt};
    // After a closing bracket nothing but a port may follow: "[::1]:9000" splits into "[::1]" and
    // "9000", while "[::1]x" is refused.
    if (rest.front() != ':') return std::nullopt;
    return Authority{text.substr(0, name_end), rest.substr(1)};
}

bool is_loopback_page(std::string_view origin) {
    const auto scheme = std::ranges::find_if(
        kWebSchemes, [&](std::string_view s) { return origin.starts_with(s); });
    if (scheme == kWebSchemes.end()) return false;
    auto authority = split_authority(origin.substr(scheme->size()));
    // A missing port is fine, but a colon with nothing after it gives an empty port, which
    // `is_port_text` refuses.
    if (!authority || (authority->port && !is_port_text(*authority->port))) return false;
    // The whole name must match, so a longer name that merely begins with "localhost" is refused.
    return std::ranges::any_of(kLoopbackNames, [&](std::string_view name) {
        return equals_ignoring_case(authority->name, name);
    });
}

} // namespace

bool is_allowed_host(std::string_view host, const ListenEndpoint& endpoint) {
    auto authority = split_authority(host);
    // A missing port compares unequal to any text, so a bare "localhost" is refused too. The
    // comparison is textual: for port 9000, "09000" does not match.
    if (!authority || authority->port != std::to_string(endpoint.port)) return false;
    const std::string_view name = authority->name;
    return equals_ignoring_case(name, "localhost") || name == host_form(endpoint.address);
}

bool is_allowed_origin(std::optional<std::string_view> origin,
                       std::span<const std::string> extra_origins) {
    if (!origin) return true;
    if (std::ranges::find(extra_origins, *origin) != extra_origins.end()) return true;
    if (std::ranges::find(kDevtoolsOrigins, *origin) != kDevtoolsOrigins.end()) return true;
    return is_loopback_page(*origin);
}

} // namespace tarvex_jsrt::inspector
