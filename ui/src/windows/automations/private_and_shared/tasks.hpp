#pragma once

#include "packages/client/registry_calls.hpp"
#include "task/task.hpp"
#include "windows/automations/private_and_shared/message.hpp"

namespace tarvex_ui::windows::automations::private_and_shared {

using Task = tarvex_toolkit::task::Task<Message>;

/// The account's own packages and those shared with it, each list read on its own.
[[nodiscard]] Task load_lists(const tarvex_cloud::packages::client::PackageApiClient& api);

} // namespace tarvex_ui::windows::automations::private_and_shared
