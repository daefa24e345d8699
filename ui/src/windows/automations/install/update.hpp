#pragma once

#include "windows/automations/steps.hpp"

// Installing a registry package: planning it, the consent, and writing the lock.

namespace tarvex_ui::windows::automations::install {

/// Handles one message of an install.
[[nodiscard]] Update install_update(State& state, Message message);

/// Whether the plan may not be installed: a version conflict, a program too old, or a grant
/// no sandbox can check.
[[nodiscard]] bool install_blocked(const InstallPreview& preview);

} // namespace tarvex_ui::windows::automations::install
