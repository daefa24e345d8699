#pragma once

#include "packages/client/install_plan.hpp"
#include "packages/records/package_detail.hpp"

#include <optional>
#include <string>
#include <vector>

// What the registry now offers for a package that is installed: the version it would load, what
// that version and its registry dependencies ask for together, and its other versions.

namespace tarvex_cloud::packages::client {

using tarvex_cloud::cloud_api::CloudTask;

/// What an installed package's page shows about its versions.
struct InstalledVersionInfo {
    script_packages::ResolvedPackageWire resolved;
    /// In the registry's order; deleted versions left out, yanked ones kept.
    std::vector<std::string> versions{};
    DependencyClosure closure{};
    /// None when the detail could not be read; that is no failure.
    std::optional<records::PackageDetail> detail{};
};

/// owner/name at `version` (the latest when none), its closure, its versions and its detail.
/// Fails when the resolve or the version list does.
[[nodiscard]] CloudTask<InstalledVersionInfo>
load_installed_version_info(PackageApiClient client, std::string owner, std::string name,
                            std::optional<std::string> version);

/// The version an installed package would load now, and the merged permissions of it and its
/// registry dependencies.
struct CheckedUpdate {
    script_packages::ResolvedPackageWire resolved;
    script_packages::PackagePermissions permissions{};
};

/// owner/name at `version` (the latest when none) with its closure's merged permissions.
[[nodiscard]] CloudTask<CheckedUpdate> check_package_update(PackageApiClient client,
                                                            std::string owner, std::string name,
                                                            std::optional<std::string> version);

} // namespace tarvex_cloud::packages::client
