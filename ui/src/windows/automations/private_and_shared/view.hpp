#pragma once

#include "windows/automations/state.hpp"
#include "windows/automations/view_parts.hpp"

namespace tarvex_ui::windows::automations::private_and_shared {

/// The page: the sign-in hint, or the install dialog under way, or the account's own packages
/// and those shared with it, each with "Local", "Installed" or "Install".
[[nodiscard]] Element private_shared_view(const State& state);

} // namespace tarvex_ui::windows::automations::private_and_shared
