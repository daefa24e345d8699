#pragma once

#include "components/connect_dialog/form_parts.hpp"

namespace tarvex_ui::components::connect_dialog::server {

/// The right pane while a server is added, edited or waits for its deletion to be confirmed:
/// one shape per `server_action`. Call only while `server_action` is present.
[[nodiscard]] ConnectElement server_form_view(const State& modal);

/// `server_error`, or an empty line of no height.
[[nodiscard]] ConnectElement server_form_error_text(const State& modal);

} // namespace tarvex_ui::components::connect_dialog::server
