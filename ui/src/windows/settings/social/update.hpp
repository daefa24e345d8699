#pragma once

#include "task/task.hpp"
#include "windows/settings/social/message.hpp"

namespace tarvex_ui::windows::settings::social {

/// Applies one message: user actions start their cloud call, answers store a list, show an
/// error or notice, or start the follow-up (a look-up's send or block, an action's reload).
/// Answers for an earlier panel, and list answers older than the one stored, are dropped.
[[nodiscard]] tarvex_toolkit::task::Task<SocialMessage> social_panel_update(SocialPanel& panel,
                                                                            SocialMessage message);

/// Closes both confirmations, forgets an unverified refusal and loads every list again; what
/// is shown stays until the answers replace it.
[[nodiscard]] tarvex_toolkit::task::Task<SocialMessage> social_panel_reload(SocialPanel& panel);

/// Loads the two request lists again.
[[nodiscard]] tarvex_toolkit::task::Task<SocialMessage>
social_panel_reload_requests(SocialPanel& panel);

void social_panel_clear_texts(SocialPanel& panel);

/// An unverified e-mail sets `email_unverified` and leaves the error line; any other failure
/// becomes the error line.
void social_panel_show_error(SocialPanel& panel, const cloud::CloudError& error);

/// Entering the section: the first load for a verified account, or the load again after the
/// service refused the account as unverified and the account now says verified.
[[nodiscard]] tarvex_toolkit::task::Task<SocialMessage> social_panel_open(SocialPanel& panel);

} // namespace tarvex_ui::windows::settings::social
