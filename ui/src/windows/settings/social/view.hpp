#pragma once

#include "element/element.hpp"
#include "windows/settings/social/message.hpp"

namespace tarvex_ui::windows::settings::social {

/// The Friends page: a prompt to sign in, or to verify the account's e-mail, else the list
/// with its reload button.
[[nodiscard]] tarvex_toolkit::element::Element<Message> social_panel_view(const State& state);

} // namespace tarvex_ui::windows::settings::social
