#pragma once

#include "element/element.hpp"
#include "windows/automations/state.hpp"

namespace tarvex_ui::windows::automations::overview {

/// Whether the window's session is connected to its game.
enum class SessionLink { Connected, Disconnected };

/// The overview: who the window is for and whether its session is connected, the counts of
/// active, failing and switched-off automations and of packages, the create tiles and the
/// Discover suggestions.
[[nodiscard]] tarvex_toolkit::element::Element<Message> overview_view(const State& state,
                                                                      SessionLink link);

} // namespace tarvex_ui::windows::automations::overview
