#pragma once

#include "cloud_api/cloud_error.hpp"
#include "packages/client/install_plan.hpp"
#include "script_packages/package_lock.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// Installing a registry package: its plan, the consent dialog, the fetch of what it installs
// and the one lock change.

namespace tarvex_ui::windows::automations {

using tarvex_cloud::packages::client::InstallPreview;

/// A card's "Install": owner and name as the search answered them.
struct InstallCloudPackage {
    std::string owner;
    std::string name;
};
/// The opened package's "Install": the owner its card named.
struct InstallDiscoverPackage {};
/// The plan of install request `request`.
struct InstallPreviewLoaded {
    std::uint64_t request = 0;
    tarvex_cloud::cloud_api::CloudResult<InstallPreview> result;
};
struct CancelInstall {};
/// "Install & enable" (true) or "Install, don't enable" (false).
struct InstallWithConsent {
    bool enable = true;
};
/// A package of the install could not be fetched from the registry: nothing was written.
struct InstallFetchFailed {
    std::string name;
    tarvex_cloud::cloud_api::CloudError error;
};
/// The lock could not be written.
struct InstallWriteFailed {
    std::string text;
};
using InstallFailure = std::variant<InstallFetchFailed, InstallWriteFailed>;
/// The lock change of an install: the lock's entries after it, or why it was not made.
struct PackageInstalled {
    std::string specifier;
    bool enable = true;
    std::expected<std::vector<tarvex_records::script_packages::LockedPackage>, InstallFailure> lock;
};

namespace install {
using Message = std::variant<InstallCloudPackage, InstallDiscoverPackage, InstallPreviewLoaded,
                             CancelInstall, InstallWithConsent, PackageInstalled>;
} // namespace install

} // namespace tarvex_ui::windows::automations
