#pragma once

#include "packages/client/registry_calls.hpp"
#include "windows/automations/steps.hpp"

namespace tarvex_ui::windows::automations::private_and_shared {

/// The account's own packages and those shared with it, each list read on its own.
[[nodiscard]] Task load_lists(const tarvex_cloud::packages::client::PackageApiClient& api);

} // namespace tarvex_ui::windows::automations::private_and_shared
