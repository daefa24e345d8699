#pragma once

#include "packages/client/local_manifests.hpp"
#include "packages/client/package_api_client.hpp"
#include "script_packages/package_lock.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What uninstalling one installed package takes with it, for the uninstall confirmation. A
// package's requirements are the "requires" of its resolved manifest, the relation behind
// `installed_as_requirement`. Specifiers compare as exact texts.

namespace tarvex_cloud::packages::client {

/// The lists the confirmation shows, each of lock entries in lock order, one element per
/// occurrence of a specifier.
struct UninstallImpact {
    /// The entries that require the target, directly or through other entries; never the
    /// target itself.
    std::vector<std::string> dependents{};
    /// The entries installed only as requirements that nothing remaining would need. Empty
    /// while `unknown` is not: a requirement of an entry not learned may be among them.
    std::vector<std::string> orphans{};
    /// The entries whose requirements could not be learned (the registry failed, or the
    /// resolved manifest did not read).
    std::vector<std::string> unknown{};

    bool operator==(const UninstallImpact&) const = default;
};

/// What each lock entry requires, one slot per entry in lock order, as "tarvex://owner/name"
/// texts; none for an entry whose requirements are unknown.
using LearnedRequirements = std::vector<std::optional<std::vector<std::string>>>;

/// The impact of uninstalling `target`, from `learned` (one slot per entry of `lock`, in
/// order; a later entry of a specifier replaces an earlier one's list). Linear in the lock
/// and its requirements.
[[nodiscard]] UninstallImpact
uninstall_impact(std::span<const tarvex_records::script_packages::LockedPackage> lock,
                 const LearnedRequirements& learned, std::string_view target);

/// The most resolves `resolve_installed_package_refs` has in flight at once by default: as
/// many as the HTTP client has workers.
inline constexpr std::size_t kMaxConcurrentResolves = 8;

struct ResolveOptions {
    /// 1 resolves the entries one after another; the impact is the same either way.
    std::size_t max_in_flight = kMaxConcurrentResolves;
};

/// What the lock entry `specifier` requires when it is a local package of `local`: its folder
/// manifest's "requires"; none for any other entry.
[[nodiscard]] std::optional<std::vector<std::string>>
local_package_requirements(const LocalEntryManifests& local, std::string_view specifier);

/// Resolves every entry of `lock` (a pinned one at its version, an automatic one at its last
/// resolved version when it has one) to learn what it requires, at most
/// `options.max_in_flight` at once, then gives `uninstall_impact`. An entry that is no
/// "tarvex://owner/name" reference sends no request and requires nothing; a local package of
/// `local` sends none either and requires what its folder's manifest names, and one of owner
/// "local" whose folder is gone requires nothing. Never fails: a failed resolve makes its entry
/// unknown.
[[nodiscard]] boost::asio::awaitable<UninstallImpact> resolve_installed_package_refs(
    PackageApiClient client, std::vector<tarvex_records::script_packages::LockedPackage> lock,
    std::string target, LocalEntryManifests local, ResolveOptions options = {});

} // namespace tarvex_cloud::packages::client
