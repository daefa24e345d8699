#pragma once

#include "windows/automations/state.hpp"
#include "windows/automations/view_parts.hpp"

#include <optional>
#include <string_view>

namespace tarvex_ui::windows::automations::package_updates {

/// The card of an update of `specifier` that is held back: what it additionally needs, with
/// "Keep current version" and "Grant & update"; or the newer program it needs, with "OK".
/// None while nothing of that package is held back.
[[nodiscard]] std::optional<Element> held_back_card(const State& state, std::string_view specifier);

/// "Update mode": follow the latest version, or stay on one picked from the version list. Only
/// for a package nothing needed requires and that is in the lock.
[[nodiscard]] std::optional<Element> update_mode_block(const State& state,
                                                       std::string_view specifier);

} // namespace tarvex_ui::windows::automations::package_updates
