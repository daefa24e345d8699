#pragma once

#include "task/task.hpp"
#include "windows/settings/social/message.hpp"

namespace tarvex_ui::windows::settings::social {

/// Lists the account's friends; answers `FriendsLoaded`.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
list_friends(const cloud::CloudAccountHandle& cloud);

} // namespace tarvex_ui::windows::settings::social
