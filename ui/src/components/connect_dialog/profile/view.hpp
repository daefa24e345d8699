#pragma once

#include "components/connect_dialog/form_parts.hpp"
#include "components/connect_dialog/state.hpp"

#include <string>

namespace tarvex_ui::components::connect_dialog::profile {

/// "<title> · <selected server>", large; the server part muted and empty without a selection.
[[nodiscard]] ConnectElement connect_heading_text(std::string title,
                                                  const connect_dialog::State& modal,
                                                  const ConnectStyles& styles);

/// The labelled description input ("connect-profile-description").
[[nodiscard]] ConnectElement profile_description_field(const connect_dialog::State& modal,
                                                       const ConnectStyles& styles);

/// The auto-login editor, the notice about what is stored where and, when the text holds
/// "$PASSWORD", the password input or the saved password's "Change" and "Clear".
[[nodiscard]] ConnectElement connect_profile_form_view(const connect_dialog::State& modal,
                                                       const ConnectStyles& styles);

/// The right pane while a profile form is open: the form for a new or an edited profile, or
/// the delete confirmation. Call only while `profile.action` is present.
[[nodiscard]] ConnectElement profile_pane_view(const connect_dialog::State& modal,
                                               const ConnectStyles& styles);

/// `profile.error`, or an empty line of no height.
[[nodiscard]] ConnectElement optional_note_text(const connect_dialog::State& modal,
                                                const ConnectStyles& styles);

} // namespace tarvex_ui::components::connect_dialog::profile
