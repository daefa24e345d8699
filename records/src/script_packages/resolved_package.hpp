#pragma once

#include "error/error.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "script_packages/permissions.hpp"
#include "semver/min_client_version.hpp"
#include "uuid/uuid.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The cloud service's answer to "which concrete version is owner/name@range?", read from a
// parsed JSON value. Fetching, checking integrity and caching belong to the package provider.

namespace tarvex_records::script_packages {

/// One resolved dependency of a package version.
struct ResolvedDependency {
    std::string owner_nickname;
    std::string name;
    /// The range the package asked for; empty when the answer gives none.
    std::string range{};
    std::string resolved_version;

    bool operator==(const ResolvedDependency&) const = default;
};

/// One module file of a resolved package version.
struct ResolvedModuleWire {
    /// The module's path inside the package.
    std::string subpath;
    std::string content_hash;
    std::string media_type = "text/plain";
    std::uint64_t byte_size = 0;
    /// The package's entry module.
    bool is_entry = false;
    /// Where the module's body is fetched from.
    std::string content_url;

    bool operator==(const ResolvedModuleWire&) const = default;
};

/// A package reference resolved to one concrete version.
struct ResolvedPackageWire {
    tarvex_platform::uuid::Uuid package_id;
    std::string owner_nickname;
    std::string name;
    /// The resolved version.
    std::string version;
    /// The manifest as the service stores it, read as a `PackageManifest` later; null when
    /// absent.
    tarvex_platform::json::Value manifest{};
    bool is_public = false;
    std::vector<std::string> aligned_hosts{};
    /// Absent when missing or null.
    std::optional<std::string> readme{};
    std::vector<ResolvedModuleWire> modules;
    std::vector<ResolvedDependency> dependencies{};

    bool operator==(const ResolvedPackageWire&) const = default;
};

/// Reads a resolved package from a parsed value. Unknown members are skipped; a value of the
/// wrong type, a `package_id` that is not a UUID, a negative or fractional `byte_size`, or a
/// missing required member fails the whole record, naming the first one missing in the order
/// package_id, owner_nickname, name, version, modules (subpath, content_hash, content_url for a
/// module; owner_nickname, name, resolved_version for a dependency).
[[nodiscard]] tarvex_platform::Result<ResolvedPackageWire>
read_resolved_package_wire(const tarvex_platform::json::Value& value);

/// The `modules` list of a resolved package, by the rules above.
[[nodiscard]] tarvex_platform::Result<std::vector<ResolvedModuleWire>>
json_value_read_module_wires(const tarvex_platform::json::Value& value);

/// The `dependencies` list of a resolved package, by the rules above.
[[nodiscard]] tarvex_platform::Result<std::vector<ResolvedDependency>>
json_value_read_resolved_dependencies(const tarvex_platform::json::Value& value);

/// The integrity a lock entry records for a version: each module's "subpath=content_hash",
/// sorted, joined by ";".
[[nodiscard]] std::string resolved_package_integrity(const ResolvedPackageWire& package);

/// Folds one package of an install into what the install gathers: the permissions its
/// manifest asks for join `permissions` (`permissions_union`) and its `min_tarvex_version` is
/// noted under the package's name (`note_min_client_version`). A manifest that does not read
/// adds nothing. Never fails.
void fold_resolved_package(const ResolvedPackageWire& package, PackagePermissions& permissions,
                           tarvex_platform::semver::MinClientVersionCheck& min_version);

/// A set of texts compared byte for byte.
using TextSet = std::set<std::string, std::less<>>;

/// Whether `text` equals `other` or is in `set`, byte for byte.
[[nodiscard]] bool text_equals_or_in_set(std::string_view text, std::string_view other,
                                         const TextSet& set);

/// Whether `first` or `second` holds `text`, byte for byte.
[[nodiscard]] bool either_set_contains(const TextSet& first, const TextSet& second,
                                       std::string_view text);

constexpr auto json_fields(tarvex_platform::json::Tag<ResolvedDependency>) {
    namespace json = tarvex_platform::json;
    return json::record("ResolvedDependency",
                        json::field("owner_nickname", &ResolvedDependency::owner_nickname),
                        json::field("name", &ResolvedDependency::name),
                        json::field("range", &ResolvedDependency::range).or_default(),
                        json::field("resolved_version", &ResolvedDependency::resolved_version));
}

constexpr auto json_fields(tarvex_platform::json::Tag<ResolvedModuleWire>) {
    namespace json = tarvex_platform::json;
    return json::record("ResolvedModuleWire", json::field("subpath", &ResolvedModuleWire::subpath),
                        json::field("content_hash", &ResolvedModuleWire::content_hash),
                        json::field("media_type", &ResolvedModuleWire::media_type).or_default(),
                        json::field("byte_size", &ResolvedModuleWire::byte_size).or_default(),
                        json::field("is_entry", &ResolvedModuleWire::is_entry).or_default(),
                        json::field("content_url", &ResolvedModuleWire::content_url));
}

constexpr auto json_fields(tarvex_platform::json::Tag<ResolvedPackageWire>) {
    namespace json = tarvex_platform::json;
    return json::record(
        "ResolvedPackageWire", json::field("package_id", &ResolvedPackageWire::package_id),
        json::field("owner_nickname", &ResolvedPackageWire::owner_nickname),
        json::field("name", &ResolvedPackageWire::name),
        json::field("version", &ResolvedPackageWire::version),
        json::field("manifest", &ResolvedPackageWire::manifest).or_default(),
        json::field("is_public", &ResolvedPackageWire::is_public).or_default(),
        json::field("aligned_hosts", &ResolvedPackageWire::aligned_hosts).or_default(),
        json::field("readme", &ResolvedPackageWire::readme),
        json::field("modules", &ResolvedPackageWire::modules),
        json::field("dependencies", &ResolvedPackageWire::dependencies).or_default());
}

} // namespace tarvex_records::script_packages
