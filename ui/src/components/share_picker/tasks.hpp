#pragma once

#include "account/client/account_handle.hpp"
#include "components/share_picker/message.hpp"
#include "task/task.hpp"

#include <string>

// The picker's one cloud call.
namespace tarvex_ui::components::share_picker {

/// The signed-in user's friends, as the service lists them, answering `FriendsLoaded` with the
/// result unchanged; `name` is the task's (what tests check). A window maps the answer into its
/// own message.
[[nodiscard]] tarvex_toolkit::task::Task<FriendsLoaded>
list_friends(const tarvex_cloud::account::client::CloudAccountHandle& cloud, std::string name);

} // namespace tarvex_ui::components::share_picker
