#pragma once

#include "components/connect_dialog/profile/message.hpp"
#include "components/connect_dialog/state.hpp"
#include "components/connect_dialog/tasks.hpp"

#include <string>

namespace tarvex_ui::components::connect_dialog::profile {

/// The profile form's half of the dialog's update: the form for a profile of the selected
/// server, its password and the profile list it changes.
[[nodiscard]] Task profile_form_update(connect_dialog::State& dialog, Message message);

/// Opens the form for a new profile of the selected server with the password input open.
void open_create_form(connect_dialog::State& dialog);

/// Starts reading the profiles of `server`, answering `ProfilesLoaded`.
[[nodiscard]] Task load_profiles(connect_dialog::State& dialog, const std::string& server);

} // namespace tarvex_ui::components::connect_dialog::profile
