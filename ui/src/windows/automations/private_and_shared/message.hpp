#pragma once

#include "cloud_api/cloud_error.hpp"
#include "packages/records/package_detail.hpp"

#include <expected>
#include <string>
#include <variant>
#include <vector>

// The Private & Shared page: the signed-in account's own packages and those shared with it.

namespace tarvex_ui::windows::automations::private_and_shared {

using PackageList = tarvex_cloud::cloud_api::CloudResult<
    std::vector<tarvex_cloud::packages::records::PackageDetail>>;

struct MyPackagesLoaded {
    PackageList packages;
};
struct SharedWithMeLoaded {
    PackageList packages;
};
/// A row's "Install": the owner the row names, which is never empty.
struct InstallPrivateSharedPackage {
    std::string owner;
    std::string name;
};

using Message = std::variant<MyPackagesLoaded, SharedWithMeLoaded, InstallPrivateSharedPackage>;

} // namespace tarvex_ui::windows::automations::private_and_shared
