#pragma once

#include "element/element.hpp"
#include "looks/settings_look.hpp"
#include "windows/settings/account/message.hpp"

namespace tarvex_ui::windows::settings::account {

/// The Account page in `look`: the sign-in form (an address, then the code sent to it) while
/// signed out; the account, its nickname and sign-out while signed in.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
account_view(const State& state, const looks::SettingsLook& look);

} // namespace tarvex_ui::windows::settings::account
