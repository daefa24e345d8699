#pragma once

#include "module_loader/package_specifier.hpp"
#include "semver/version.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

// How versions of one package reached through several paths come together: versions in one
// compatibility bucket load as the highest one resolved, unless a requirement fixed them.

namespace tarvex_engine::package_state {

using tarvex_script::module_loader::PackageRef;

/// (major, 0, 0) for major > 0, (0, minor, 0) for minor > 0, else (0, 0, patch).
using CompatibilityBucket = std::array<std::uint64_t, 3>;
[[nodiscard]] CompatibilityBucket compatibility_bucket(const tarvex_platform::semver::Version& v);

/// (owner, name, bucket) → the highest version resolved in that bucket.
using CompatibleVersionTable = std::map<std::tuple<std::string, std::string, CompatibilityBucket>,
                                        tarvex_platform::semver::Version>;

/// A resolved package version as the package set resolution saw it.
struct ResolvedEntry {
    std::string owner;
    std::string name;
    std::string version;
    bool version_fixed = false;
};

/// A dependency of one resolved package version on another.
struct DependencyEdge {
    std::string owner;
    std::string name;
    std::string version;
    std::string required_owner;
    std::string required_name;
    std::string required_version;
    bool exact = false;
};

/// A package the set reaches at two or more versions, in byte order.
struct CoexistingPackage {
    std::string owner;
    std::string name;
    std::vector<std::string> versions;
    bool operator==(const CoexistingPackage&) const = default;
};

/// Whether `requirement` is one "=" comparator naming major, minor and patch.
[[nodiscard]] bool version_req_is_exact(std::string_view requirement);

/// Per bucket the highest version of the entries that are neither fixed nor unparsable; on
/// equal versions the first stays.
[[nodiscard]] CompatibleVersionTable
highest_compatible_versions(const std::vector<ResolvedEntry>& entries);

/// The version to load for `package` resolved at `version`: unchanged when fixed or not a
/// version, else the table's entry for its bucket (when there is one).
[[nodiscard]] std::string dependency_version_text(const CompatibleVersionTable& table,
                                                  const PackageRef& package,
                                                  std::string_view version, bool fixed);

/// Walks the unified graph from the roots and lists the packages reached at several
/// versions, sorted by their specifier text.
[[nodiscard]] std::vector<CoexistingPackage>
walk_package_dependencies(const CompatibleVersionTable& table,
                          const std::vector<ResolvedEntry>& roots,
                          const std::vector<DependencyEdge>& edges);

/// Why no version of a sandboxed package may load.
struct VersionSelectionError {
    /// Every candidate's dependency closure asks for more than the user consented to.
    struct NeedsMorePermissions {
        bool operator==(const NeedsMorePermissions&) const = default;
    };
    /// A candidate within the consent needs another program version; the first one's message.
    struct Blocked {
        std::string message;
        bool operator==(const Blocked&) const = default;
    };
    /// The specifier does not parse or there is no version to try.
    struct NoVersionFound {
        bool operator==(const NoVersionFound&) const = default;
    };
    std::variant<NeedsMorePermissions, Blocked, NoVersionFound> kind;
    bool operator==(const VersionSelectionError&) const = default;
};

} // namespace tarvex_engine::package_state
