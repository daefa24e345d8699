#pragma once

#include "windows/automations/context.hpp"
#include "windows/automations/install/message.hpp"
#include "windows/automations/install/state.hpp"
#include "windows/automations/page_update.hpp"

// Installing a registry package: planning it, the consent, and writing the lock.

namespace tarvex_ui::windows::automations::install {

/// The page's task, answering with its own messages, and its steps.
using PageUpdate = OwnPageUpdate<Message>;

/// Handles one message of an install.
[[nodiscard]] PageUpdate install_update(InstallState& state, Message message,
                                        const AutomationsContext& context);

/// Whether the plan may not be installed: a version conflict, a program too old, or a grant
/// no sandbox can check.
[[nodiscard]] bool install_blocked(const InstallPreview& preview);

} // namespace tarvex_ui::windows::automations::install
