/*
 * Decides whether a runtime may read or write a path, reach a host or read an environment
 * variable. A request is dispatched by its kind to the matching grant list, and one matching entry
 * is enough. Paths are canonicalised on both sides and compared component by component; hosts are
 * brought to a common spelling first. Whatever cannot be resolved or parsed matches nothing, so
 * errors end in a refusal that names what was asked for.
 */
#include "runtime/permissions.hpp"

#include "text/ascii.hpp"
#include "url/port.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace tarvex_jsrt::runtime {
namespace {

namespace fs = std::filesystem;
using tarvex_platform::text::to_ascii_lowercase;

// The components that name something: a trailing separator adds an empty one.
std::vector<fs::path> components(const fs::path& path) {
    std::vector<fs::path> parts;
    for (const fs::path& part : path) {
        // "/data/" iterates as "/", "data" and an empty part; keeping the last would make that
        // grant longer than "/data" and stop it covering the folder itself.
        if (!part.empty()) parts.push_back(part);
    }
    return parts;
}

bool is_canonical_within(const fs::path& path, const fs::path& root) {
    const std::vector<fs::path> inside = components(path);
    const std::vector<fs::path> base = components(root);
    // The size test comes first because std::equal reads as many parts of the path as the root
    // has. "/database" against "/data" differs in the second part, so it is outside.
    return base.size() <= inside.size() && std::equal(base.begin(), base.end(), inside.begin());
}

bool is_granted_path(const std::vector<fs::path>& grants, const fs::path& requested) {
    const std::optional<fs::path> path = canonical_path(requested);
    if (!path) return false;
    // Grants are resolved anew on each check, so a link that changes later counts where it leads
    // then. A grant that cannot be resolved is passed over and the others still count.
    return std::ranges::any_of(grants, [&path](const fs::path& grant) {
        const std::optional<fs::path> root = canonical_path(grant);
        return root && is_canonical_within(*path, *root);
    });
}

// An IPv6 address is compared without its brackets, every host in lower case.
std::string host_key(std::string_view host) {
    if (host.starts_with('[') && host.ends_with(']')) {
        host.remove_prefix(1);
        host.remove_suffix(1);
    }
    return to_ascii_lowercase(host);
}

struct HostGrant {
    std::string host;
    // Empty means the grant covers every port.
    std::optional<std::uint16_t> port;
};

// "host", "host:port", "[v6]", "[v6]:port" or a bare IPv6 address; nothing when unreadable.
std::optional<HostGrant> parse_host_grant(std::string_view entry) {
    std::string_view host = entry;
    std::string_view port;
    if (entry.starts_with('[')) {
        const std::size_t close = entry.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // The brackets stay on here and are taken off by host_key, so "[::1]" and "::1" end up as
        // the same host.
        host = entry.substr(0, close + 1);
        const std::string_view rest = entry.substr(close + 1);
        // After the bracket only nothing or a port may follow: "[::1]x" is rejected here and
        // "[::1]:" two lines on.
        if (!rest.empty() && !rest.starts_with(':')) return std::nullopt;
        if (!rest.empty()) port = rest.substr(1);
        if (!rest.empty() && port.empty()) return std::nullopt;
    } else if (std::ranges::count(entry, ':') == 1) {
        // Exactly one colon separates a port: "example.com:8080" splits into host and port. With
        // more, as in "::1", the entry stays whole as a bare IPv6 address, so such an address
        // needs brackets to carry a port.
        const std::size_t colon = entry.find(':');
        host = entry.substr(0, colon);
        port = entry.substr(colon + 1);
        if (port.empty()) return std::nullopt;
    }
    HostGrant grant{.host = host_key(host), .port = std::nullopt};
    // Catches an empty entry as well as ":80" and "[]".
    if (grant.host.empty()) return std::nullopt;
    if (port.empty()) return grant;
    grant.port = tarvex_platform::url::parse_port(port);
    // A port that does not parse voids the entry; keeping the host alone would widen the grant to
    // every port.
    if (!grant.port) return std::nullopt;
    return grant;
}

bool is_granted_host(const std::vector<std::string>& grants, const NetAccess& request) {
    const std::string host = host_key(request.host);
    return std::ranges::any_of(grants, [&](const std::string& entry) {
        const std::optional<HostGrant> grant = parse_host_grant(entry);
        if (!grant || grant->host != host) return false;
        // A request without a port never equals a grant that has one, so "host:443" does not cover
        // it.
        return !grant->port || grant->port == request.port;
    });
}

std::string net_subject(const NetAccess& request) {
    if (!request.port) return request.host;
    const bool bare_v6 =
        request.host.find(':') != std::string::npos && !request.host.starts_with('[');
    // Brackets keep the port apart from the address: "::1" with port 443 reads "[::1]:443".
    if (bare_v6) return fmt::format("[{}]:{}", request.host, *request.port);
    return fmt::format("{}:{}", request.host, *request.port);
}

std::expected<void, PermissionDenied> refused(std::string_view kind, std::string_view subject) {
    return std::unexpected(
        PermissionDenied{fmt::format("{} access to {} is not granted", kind, subject)});
}

} // namespace

std::optional<fs::path> canonical_path(const fs::path& path) {
    if (path.empty()) return std::nullopt;
    // The error_code overload reports a failed lookup here instead of throwing, and callers treat
    // the empty result as no match.
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(path, error);
    if (error) return std::nullopt;
    return canonical;
}

bool is_path_within(const fs::path& path, const fs::path& root) {
    const std::optional<fs::path> inside = canonical_path(path);
    const std::optional<fs::path> base = canonical_path(root);
    return inside && base && is_canonical_within(*inside, *base);
}

std::expected<void, PermissionDenied> check_permission(const PermissionSet* permissions,
                                                       const PermissionRequest& request) {
    // Null and empty are opposites: no set grants everything, a set with empty lists refuses
    // everything.
    if (!permissions) return {};
    struct Check {
        const PermissionSet& granted;
        std::expected<void, PermissionDenied> operator()(const ReadAccess& read) const {
            if (is_granted_path(granted.read, read.path)) return {};
            // The message shows the path as requested, not the canonical one it was judged by.
            return refused("read", read.path.string());
        }
        std::expected<void, PermissionDenied> operator()(const WriteAccess& write) const {
            if (is_granted_path(granted.write, write.path)) return {};
            return refused("write", write.path.string());
        }
        std::expected<void, PermissionDenied> operator()(const NetAccess& net) const {
            if (is_granted_host(granted.net, net)) return {};
            return refused("net", net_subject(net));
        }
        std::expected<void, PermissionDenied> operator()(const EnvAccess& env) const {
            // Names are compared exactly, case included.
            if (std::ranges::find(granted.env, env.name) != granted.env.end()) return {};
            return refused("env", env.name);
        }
    };
    return std::visit(Check{*permissions}, request);
}

} // namespace tarvex_jsrt::runtime
