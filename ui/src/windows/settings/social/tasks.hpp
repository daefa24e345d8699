#pragma once

#include "task/task.hpp"
#include "windows/settings/social/message.hpp"

namespace tarvex_ui::windows::settings::social {

using Task = tarvex_toolkit::task::Task<Message>;

/// Lists the account's friends; answers `FriendsLoaded`.
[[nodiscard]] Task list_friends(const cloud::CloudAccountHandle& cloud);

} // namespace tarvex_ui::windows::settings::social
