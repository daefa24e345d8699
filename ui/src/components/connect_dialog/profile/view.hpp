#pragma once

#include "components/connect_dialog/form_parts.hpp"

#include <string>

namespace tarvex_ui::components::connect_dialog::profile {

/// "<title> · <selected server>", large; the server part muted and empty without a selection.
[[nodiscard]] ConnectElement connect_heading_text(std::string title, const State& modal);

/// The labelled description input ("connect-profile-description").
[[nodiscard]] ConnectElement profile_description_field(const State& modal);

/// The auto-login editor, the notice about what is stored where and, when the text holds
/// "$PASSWORD", the password input or the saved password's "Change" and "Clear".
[[nodiscard]] ConnectElement connect_profile_form_view(const State& modal);

/// `profile_error`, or an empty line of no height.
[[nodiscard]] ConnectElement optional_note_text(const State& modal);

} // namespace tarvex_ui::components::connect_dialog::profile
