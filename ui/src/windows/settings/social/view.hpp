#pragma once

#include "element/element.hpp"
#include "looks/settings_look.hpp"
#include "windows/settings/social/message.hpp"

namespace tarvex_ui::windows::settings::social {

/// Whether the Friends page is the panel: the account's e-mail is verified and the service has
/// not answered that it wants it verified. Otherwise the window asks for the verification.
[[nodiscard]] bool social_panel_shown(const SocialPanel& panel);

/// The panel: header and status lines, the two forms, the request, transfer, friend and block
/// lists with their buttons, and the two confirmations when open, drawn with `look`.
[[nodiscard]] tarvex_toolkit::element::Element<SocialMessage>
social_panel_view(const SocialPanel& panel, const looks::SettingsLook& look);

} // namespace tarvex_ui::windows::settings::social
