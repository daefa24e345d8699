#pragma once

#include "element/element.hpp"
#include "windows/settings/social/message.hpp"

namespace tarvex_ui::windows::settings::social {

/// Whether the Friends page is the panel: the account's e-mail is verified and the service has
/// not answered that it wants it verified. Otherwise the window asks for the verification.
[[nodiscard]] bool social_panel_shown(const State& state);

/// The friends list with its reload button.
[[nodiscard]] tarvex_toolkit::element::Element<Message> social_panel_view(const State& state);

} // namespace tarvex_ui::windows::settings::social
