#pragma once

#include "windows/automations/steps.hpp"

namespace tarvex_ui::windows::automations::edit_copy {

[[nodiscard]] Update edit_copy_update(State& state, Message message);

} // namespace tarvex_ui::windows::automations::edit_copy
