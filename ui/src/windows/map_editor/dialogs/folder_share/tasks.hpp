#pragma once

#include "account/client/account_handle.hpp"
#include "task/task.hpp"
#include "windows/map_editor/message.hpp"

#include <cstdint>

// The folder share dialog's cloud calls.
namespace tarvex_ui::windows::map_editor::dialogs {

/// The grants the user gave, answering `GrantsLoaded` under the dialog's number `request`.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
load_given_grants(const tarvex_cloud::account::client::CloudAccountHandle& cloud,
                  std::uint64_t request);
/// Revokes `grant`, answering `Revoked`.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
revoke_folder_grant(const tarvex_cloud::account::client::CloudAccountHandle& cloud, UserId grant);

} // namespace tarvex_ui::windows::map_editor::dialogs
