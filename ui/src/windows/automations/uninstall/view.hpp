#pragma once

#include "windows/automations/state.hpp"
#include "windows/automations/view_parts.hpp"

namespace tarvex_ui::windows::automations::uninstall {

/// The last block of the page of `specifier`: the note of a package installed only as a
/// requirement, the pointer to its own page when opened under another package, or the actions:
/// "Edit a copy" and the uninstall with its confirmation of what goes with it.
[[nodiscard]] Element package_actions_view(const State& state, std::string_view specifier);

} // namespace tarvex_ui::windows::automations::uninstall
