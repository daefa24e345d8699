#pragma once

#include "app/app_message.hpp"
#include "app/app_state.hpp"
#include "app/cloud_account_tasks.hpp"
#include "task/task.hpp"

#include <string_view>

namespace tarvex_ui::app {

/// What the application does with a background result of the cloud account: keep the account,
/// store a fresh profile, sign out locally when the service rejects the stored session, or
/// surface the upgrade prompt when it rejects this client. Results of an older sign-in
/// generation are dropped.
[[nodiscard]] tarvex_toolkit::task::Task<AppMessage>
handle_cloud_account_event(AppState& state, CloudAccountEvent event);

/// Publishes the offered upgrade: the version the cloud client's upgrade notice last announced,
/// when it is newer than this program, the prompt is allowed, the banner was not closed this
/// run and the user did not dismiss it.
void refresh_upgrade_prompt(AppState& state);

/// Publishes `profile` as the account and writes `account.json` in the background.
[[nodiscard]] tarvex_toolkit::task::Task<AppMessage>
persist_account_info(AppState& state, const tarvex_records::settings::AccountInfo& profile);

/// Forgets the credential without asking the service: logs `reason`, clears the slot (a new
/// generation) and the account (keeping the out-of-date flag and the offered upgrade, which
/// are about this program), and removes the stored token in the background. A sign-out the
/// player did not ask for leaves `kSessionEndedStatus` as the account's status.
[[nodiscard]] tarvex_toolkit::task::Task<AppMessage>
sign_out_locally(AppState& state, std::string_view reason, bool asked_for);

} // namespace tarvex_ui::app
