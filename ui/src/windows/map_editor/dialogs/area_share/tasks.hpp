#pragma once

#include "account/client/account_handle.hpp"
#include "shares/records/share_grant.hpp"
#include "task/task.hpp"
#include "windows/map_editor/message.hpp"

#include <cstdint>
#include <string>

// The cloud calls of the share dialog of one map.
namespace tarvex_ui::windows::map_editor::dialogs {

using tarvex_cloud::account::client::CloudAccountHandle;

/// The grant tree of `area`, answering `GrantsLoaded` under the dialog's number `request`.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
load_grant_tree(const CloudAccountHandle& cloud, const AreaId& area, std::uint64_t request);
/// The secret parts of `area`, answering `SecretsLoaded`.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
load_secret_counts(const CloudAccountHandle& cloud, const AreaId& area);
/// `area` as `who` sees it, answering `PreviewLoaded` with the summary (`area_preview_of`)
/// made on the worker: only names and counts reach the window.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
load_preview(const CloudAccountHandle& cloud, const AreaId& area, std::string audience,
             tarvex_cloud::shares::records::PreviewAudience who);
/// Sends `update` for `grant`, answering `EditSaved`.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
update_grant_flags(const CloudAccountHandle& cloud, UserId grant,
                   tarvex_cloud::shares::records::ShareGrantUpdate update);
/// Revokes `grant`, answering `Revoked`.
[[nodiscard]] tarvex_toolkit::task::Task<Message> revoke_area_grant(const CloudAccountHandle& cloud,
                                                                    UserId grant);

} // namespace tarvex_ui::windows::map_editor::dialogs
