#pragma once

#include "script_packages/permissions.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Comparing and combining permission records: when a user must consent again, what a consent
// prompt lists as new, what a session's packages may do together, and whether a manifest asks
// for anything at all. None of these fail.

namespace tarvex_records::script_packages {

/// How the entries of one permission list are compared.
enum class PermissionEntryKind {
    Host, ///< `net`: a host name, optionally ":" and a port
    Path, ///< `read`, `write`: a path, optionally beginning with `$DATA`
    Name, ///< `env`: an environment variable's name
};

/// A parsed host entry: the host in ASCII lower case and the port when one is given.
struct HostPattern {
    std::string host;
    std::optional<std::uint16_t> port;

    bool operator==(const HostPattern&) const = default;
};

/// Adds `other` to `target`: list entries `target` lacks byte for byte are appended in order
/// (repeats inside `other` collapse; repeats already in `target` stay), the import mode
/// becomes the greater one and each capability flag is or-ed in.
void permissions_union(PackagePermissions& target, const PackagePermissions& other);

/// What `requested` asks beyond `granted`: its entries that the grant does not cover, each once
/// (hosts keyed trimmed and lower-cased, other entries trimmed) and as written; its import mode
/// when greater, else none; and its flags that the grant lacks.
[[nodiscard]] PackagePermissions permissions_added(const PackagePermissions& requested,
                                                   const PackagePermissions& granted);

/// Whether the record grants nothing: empty lists, mode none and no capability.
[[nodiscard]] bool permissions_is_empty(const PackagePermissions& permissions);

/// Whether everything `requested` asks for is inside `granted`: every entry covered, a mode no
/// greater, and every set flag set there too. An empty request is covered by anything.
[[nodiscard]] bool permissions_covered_by(const PackagePermissions& requested,
                                          const PackagePermissions& granted);

/// Whether one requested entry is inside the granted list of its kind:
/// - hosts: the same host, and a granted port, if any, equal to the requested one (a bare host
///   covers every port, a host with a port never covers the bare host; no wild-cards);
/// - names: equal once trimmed, letter case counting;
/// - paths: equal to a granted path, or below it, once both are normalised textually; a
///   granted `$DATA` path that climbs out with ".." grants nothing, and a requested one is
///   always covered because the sandbox drops it anyway.
[[nodiscard]] bool permission_entry_covered(PermissionEntryKind kind,
                                            std::span<const std::string> granted,
                                            std::string_view requested);

/// The trimmed entry split at its last ":" when a port (digits, optionally after one "+", at
/// most 65535) follows, the host lower-cased in ASCII. Anything else is all host, no port.
[[nodiscard]] HostPattern parse_host_pattern(std::string_view text);

/// Whether the trimmed entry is `$DATA`, a "/" or "\", and a path with a ".." component: a data
/// grant that would leave the package's data folder.
[[nodiscard]] bool is_escaping_data_path(std::string_view text);

/// The path with backslashes as "/", empty and "." components gone and ".." applied textually
/// (kept at the start of a relative path, dropped at the root of an absolute one). Letter case,
/// drive letters and `$DATA` are kept as plain components.
[[nodiscard]] std::string normalize_permission_path(std::string_view text);

/// "invalid permission entry in {field}: {entry}" for the first entry of `permissions` that
/// grants nothing a sandbox can check, or nothing when all are sound. Refused everywhere: an
/// empty entry, ".", a wild card ("*" or "?"), a URL ("://"); in `net` also any "/" (a CIDR
/// block, a path); in `read` and `write` a path that is neither absolute nor `$DATA`-based.
[[nodiscard]] std::optional<std::string>
permission_entries_error(const PackagePermissions& permissions);

} // namespace tarvex_records::script_packages
