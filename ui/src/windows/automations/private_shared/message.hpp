#pragma once

#include "packages/records/package_detail.hpp"

#include <expected>
#include <string>
#include <variant>
#include <vector>

// The Private & Shared page: the signed-in account's own packages and those shared with it.

namespace tarvex_ui::windows::automations::private_shared {

using PackageList =
    std::expected<std::vector<tarvex_cloud::packages::records::PackageDetail>, std::string>;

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

} // namespace tarvex_ui::windows::automations::private_shared
