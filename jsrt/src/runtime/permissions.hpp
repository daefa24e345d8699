#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_jsrt::runtime {

/// What a sandboxed runtime may reach. Empty lists grant nothing; there are no prompts. The
/// kinds a sandbox never gets (running programs, native libraries, system information, imports
/// beyond its own) have no field.
struct PermissionSet {
    std::vector<std::filesystem::path> read = {};
    std::vector<std::filesystem::path> write = {};
    std::vector<std::string> net = {}; ///< "host" or "host:port"; an IPv6 host in brackets
    std::vector<std::string> env = {}; ///< variable names
};

/// Who a runtime is for. Only the user's own main runtime and the declaration generator may run
/// without a permission set (meaning everything is granted).
enum class RuntimeRole { UserMain, SandboxedPackage, DeclarationGenerator, Tooling };

[[nodiscard]] constexpr bool may_run_unrestricted(RuntimeRole role) {
    switch (role) {
    case RuntimeRole::UserMain:
    case RuntimeRole::DeclarationGenerator:
        return true;
    case RuntimeRole::SandboxedPackage:
    case RuntimeRole::Tooling:
        return false;
    }
    return false;
}

/// Reading a file or listing a folder.
struct ReadAccess {
    std::filesystem::path path;
};
/// Creating, changing or removing a file or folder.
struct WriteAccess {
    std::filesystem::path path;
};
/// Connecting to a host: a name, an IPv4 address or an IPv6 one (brackets optional), and the
/// port when one is known. Without a port only a grant of the bare host covers it.
struct NetAccess {
    std::string host;
    std::optional<std::uint16_t> port = {};
};
/// Reading an environment variable.
struct EnvAccess {
    std::string name;
};
using PermissionRequest = std::variant<ReadAccess, WriteAccess, NetAccess, EnvAccess>;

/// A refused access; `message` names its kind and what was asked for ("read access to /etc/x
/// is not granted").
struct PermissionDenied {
    std::string message;
};

/// The one check every way out of a runtime makes (module files, `fetch`, the node layer).
/// `permissions` null grants everything. Paths: the request and each grant are canonicalised
/// (`canonical_path`) and a grant covers itself and what is below it, by whole components, so
/// a symbolic link counts where it leads and "/data" does not cover "/database". Hosts: equal in
/// any ASCII case; a bare host covers every port, "host:port" that port only; an entry that
/// does not read as a host (a bad port, an empty host) grants nothing. Variables: equal names.
[[nodiscard]] std::expected<void, PermissionDenied>
check_permission(const PermissionSet* permissions, const PermissionRequest& request);

/// `path` as the checks compare it: absolute, symbolic links resolved, "." and ".." applied, a
/// missing tail taken as written; nothing for an empty path or one that cannot be resolved
/// (a folder on the way that cannot be read).
[[nodiscard]] std::optional<std::filesystem::path>
canonical_path(const std::filesystem::path& path);

/// Whether `path` is `root` or lies below it once both are canonicalised, by whole components.
[[nodiscard]] bool is_path_within(const std::filesystem::path& path,
                                  const std::filesystem::path& root);

} // namespace tarvex_jsrt::runtime
