#pragma once

#include "packages/records/package_detail.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tarvex_ui::windows::automations::private_and_shared {

struct PrivateSharedState {
    /// None while loading.
    std::optional<std::vector<tarvex_cloud::packages::records::PackageDetail>> mine;
    std::optional<std::vector<tarvex_cloud::packages::records::PackageDetail>> shared;
    /// The last list that failed; the second failure replaces the first.
    std::optional<std::string> error;
};

} // namespace tarvex_ui::windows::automations::private_and_shared
