#pragma once

#include "components/connect_dialog/server/message.hpp"
#include "components/connect_dialog/state.hpp"
#include "components/connect_dialog/tasks.hpp"

namespace tarvex_ui::components::connect_dialog::server {

/// The server form's half of the dialog's update. Adding a server opens the profile form for
/// its first profile; deleting the selected one selects the first left.
[[nodiscard]] Task server_form_update(connect_dialog::State& dialog, Message message);

/// Closes the server form, dropping what was typed.
void close_server_form(connect_dialog::State& dialog);

/// Whether `message` reports on a server the form wrote, whose error must stay shown.
[[nodiscard]] bool keeps_server_error(const Message& message);

} // namespace tarvex_ui::components::connect_dialog::server
