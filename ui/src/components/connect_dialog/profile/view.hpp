#pragma once

#include "components/connect_dialog/form_parts.hpp"

#include <string>

namespace tarvex_ui::components::connect_dialog::profile {

/// "<title> · <selected server>", large; the server part muted and empty without a selection.
[[nodiscard]] ConnectElement connect_heading_text(std::string title, const ConnectModal& modal);

/// The labelled description input ("connect-profile-description").
[[nodiscard]] ConnectElement profile_description_field(const ConnectModal& modal);

/// The auto-login editor, the notice about what is stored where and, when the text holds
/// "$PASSWORD", the password input or the saved password's "Change" and "Clear".
[[nodiscard]] ConnectElement connect_profile_form_view(const ConnectModal& modal);

/// `profile_error`, or an empty line of no height.
[[nodiscard]] ConnectElement optional_note_text(const ConnectModal& modal);

} // namespace tarvex_ui::components::connect_dialog::profile
