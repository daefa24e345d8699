#pragma once

#include "windows/automations/steps.hpp"

namespace tarvex_ui::windows::automations::uninstall {

/// Handles one message of an installed package's uninstall.
[[nodiscard]] Update uninstall_update(State& state, Message message);

} // namespace tarvex_ui::windows::automations::uninstall
