#pragma once

#include "windows/automations/context.hpp"
#include "windows/automations/page_update.hpp"
#include "windows/automations/private_and_shared/message.hpp"
#include "windows/automations/private_and_shared/state.hpp"
#include "windows/automations/steps.hpp"

namespace tarvex_ui::windows::automations::private_and_shared {

/// The page's task, answering with its own messages, and its steps.
using PageUpdate = OwnPageUpdate<Message>;

/// Handles one message of the Private & Shared page; a row's install is the install page's.
[[nodiscard]] PageUpdate private_shared_update(PrivateSharedState& state, Message message,
                                               const AutomationsContext& context);

/// Shows the page and, signed in, asks for both lists (shared with the account first).
[[nodiscard]] Update open_private_shared(State& state);

} // namespace tarvex_ui::windows::automations::private_and_shared
