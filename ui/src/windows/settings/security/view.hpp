#pragma once

#include "element/element.hpp"
#include "looks/settings_look.hpp"
#include "windows/settings/security/message.hpp"

namespace tarvex_ui::windows::settings::security {

/// The Security page in `look`: a key just made, then the keys and the sessions, each with its
/// revoke button.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
security_view(const State& state, const looks::SettingsLook& look);

} // namespace tarvex_ui::windows::settings::security
