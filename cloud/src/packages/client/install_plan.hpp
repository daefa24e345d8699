#pragma once

#include "packages/client/local_manifests.hpp"
#include "packages/client/package_api_client.hpp"
#include "script_packages/package_lock.hpp"
#include "script_packages/package_manifest.hpp"
#include "semver/min_client_version.hpp"
#include "semver/version.hpp"

#include <boost/asio/awaitable.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// What installing a registry package brings along, worked out before anything is written: its
// registry dependencies' merged permissions and minimum program versions, and the packages its
// manifest's "requires" name, each at one version every requirer accepts (installed packages
// included). Reads the registry only, one call after another, each version asked for once.

namespace tarvex_cloud::packages::client {

namespace script_packages = tarvex_records::script_packages;

/// One required package the install brings along.
struct PlannedPackage {
    /// "tarvex://owner/name" as the registry names it.
    std::string specifier;
    std::string name;
    std::string version;
    /// Merged over its registry dependencies.
    script_packages::PackagePermissions permissions{};
    std::vector<script_packages::PackageParameter> params{};
    /// Its installed version already satisfies every requirer: listed, not written.
    bool already_installed = false;
    /// Installed, and the plan moves it to `version`.
    bool upgrade = false;

    bool operator==(const PlannedPackage&) const = default;
};

/// Nothing stands in the way of the install.
struct Planned {
    bool operator==(const Planned&) const = default;
};
/// No published version of a required package satisfies every requirer.
struct VersionConflict {
    std::string text;
    bool operator==(const VersionConflict&) const = default;
};
/// The package or one it brings needs a newer program.
struct MinClientVersion {
    std::string text;
    bool operator==(const MinClientVersion&) const = default;
};
/// A manifest of the closure asks for a grant no sandbox can check: nothing installs.
struct PermissionRefused {
    std::string text;
    bool operator==(const PermissionRefused&) const = default;
};
/// How a plan ends: only `Planned` may be installed.
using PlanOutcome = std::variant<Planned, VersionConflict, MinClientVersion, PermissionRefused>;

/// The plan of one install, for the consent dialog.
struct InstallPreview {
    std::string specifier;
    std::string publisher;
    std::string name;
    std::string version;
    script_packages::PackagePermissions permissions{};
    std::vector<script_packages::PackageParameter> params{};
    std::vector<PlannedPackage> also_installs{};
    /// What the consent should say beside the plan: cycles, and look-ups that failed so the
    /// plan could not count what they would have brought.
    std::vector<std::string> notes{};
    PlanOutcome outcome = Planned{};

    bool operator==(const InstallPreview&) const = default;
};

/// A resolved package and its registry dependencies, folded.
struct DependencyClosure {
    script_packages::PackagePermissions permissions{};
    tarvex_platform::semver::MinClientVersionCheck min_version{};
    /// The first member's refused permission entry (`permission_entries_error`).
    std::optional<std::string> permission_problem{};
    /// One line per member whose look-up failed: its permissions and needs are not counted.
    std::vector<std::string> notes{};
};

/// The registry answers of one plan, each (owner, name, version) and each version list asked
/// for once; failures are remembered as well.
class PlanLookups {
public:
    explicit PlanLookups(PackageApiClient client) : client_(std::move(client)) {}

    boost::asio::awaitable<CloudResult<script_packages::ResolvedPackageWire>>
    resolve(std::string owner, std::string name, std::optional<std::string> version);
    boost::asio::awaitable<CloudResult<std::vector<script_packages::VersionListItem>>>
    versions(const tarvex_platform::uuid::Uuid& package_id);

private:
    using Key = std::tuple<std::string, std::string, std::optional<std::string>>;
    PackageApiClient client_;
    std::map<Key, CloudResult<script_packages::ResolvedPackageWire>> resolved_;
    std::map<std::string, CloudResult<std::vector<script_packages::VersionListItem>>> listed_;
};

/// Folds `package` and, depth first, every registry dependency it reaches at its resolved
/// version; one that does not resolve is left out with a note. Never fails.
[[nodiscard]] boost::asio::awaitable<DependencyClosure>
collect_dependency_closure(PlanLookups& lookups,
                           const script_packages::ResolvedPackageWire& package);

/// What the walk of required packages adds to a preview.
struct RequiredPackagesPlan {
    std::vector<PlannedPackage> also_installs{};
    std::vector<std::string> notes{};
    PlanOutcome outcome = Planned{};

    bool operator==(const RequiredPackagesPlan&) const = default;
};

/// Walks the "requires" of `package` and of what it brings, choosing each package's version
/// against every requirer (the installed entries of `lock` included). A package met again has
/// the new requirer's range checked against the version already chosen. The first conflict or
/// minimum-version problem ends the walk; a required package whose lookups fail is left out.
/// An installed package whose look-up fails is noted: what it requires is not counted.
[[nodiscard]] boost::asio::awaitable<RequiredPackagesPlan>
plan_required_packages(PlanLookups& lookups, const script_packages::ResolvedPackageWire& package,
                       std::vector<script_packages::LockedPackage> lock,
                       const LocalManifests& local, tarvex_platform::semver::Version program);

/// The whole plan of installing owner/name at the registry's latest version: fails only when
/// that package does not resolve.
[[nodiscard]] boost::asio::awaitable<CloudResult<InstallPreview>>
plan_install(PackageApiClient client, std::string owner, std::string name,
             std::vector<script_packages::LockedPackage> lock, LocalManifests local,
             tarvex_platform::semver::Version program);

} // namespace tarvex_cloud::packages::client
