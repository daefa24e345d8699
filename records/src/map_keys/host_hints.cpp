/*
 * Finds the servers that a list of host hints refers to. Each hint is split into a host and an
 * optional port, then compared with every server, and the names of those that fit gather in a set.
 * The pieces of a hint are views into the caller's text, so they are used only while that text is
 * alive.
 */
#include "map_keys/host_hints.hpp"

#include "text/ascii.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvex_records::map_keys {
namespace {

namespace text = tarvex_platform::text;

constexpr std::size_t kMostPortDigits = 5;
constexpr std::uint32_t kHighestPort = 65535;

std::optional<std::uint16_t> hint_port(std::string_view digits) {
    if (digits.starts_with('+')) digits.remove_prefix(1);
    // The length check comes before the loop, so the sum can reach at most 99999 and fits 32 bits.
    // Leading zeros count as digits: "00080" is 80, "000080" is refused.
    if (digits.empty() || digits.size() > kMostPortDigits) return std::nullopt;
    std::uint32_t port = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        port = port * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (port > kHighestPort) return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

struct Hint {
    std::string_view host;
    std::optional<std::uint16_t> port;
};

Hint parse_hint(std::string_view hint) {
    hint = text::trim_ascii_white_space(hint);
    const std::size_t colon = hint.rfind(':');
    if (colon != std::string_view::npos) {
        // Only a valid port splits the hint: "example.org:4000" gives the host "example.org" and
        // port 4000, while "example.org:70000" stays whole as a host with no port.
        if (const auto port = hint_port(hint.substr(colon + 1))) {
            return {hint.substr(0, colon), port};
        }
    }
    return {hint, std::nullopt};
}

} // namespace

std::set<std::string> match_host_hints(std::span<const std::string> hints,
                                       std::span<const ScopeServer> servers) {
    std::set<std::string> names;
    for (const std::string& written : hints) {
        const Hint hint = parse_hint(written);
        for (const ScopeServer& server : servers) {
            if (!text::equals_ignoring_ascii_case(text::trim_ascii_white_space(server.host),
                                                  hint.host)) {
                continue;
            }
            if (hint.port && *hint.port != server.port) continue;
            names.insert(server.name);
        }
    }
    return names;
}

} // namespace tarvex_records::map_keys
