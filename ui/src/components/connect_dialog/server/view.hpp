#pragma once

#include "components/connect_dialog/form_parts.hpp"
#include "components/connect_dialog/state.hpp"

namespace tarvex_ui::components::connect_dialog::server {

/// The right pane while a server is added, edited or waits for its deletion to be confirmed:
/// one shape per `server.action`. Call only while `server.action` is present.
[[nodiscard]] ConnectElement server_form_view(const connect_dialog::State& modal,
                                              const ConnectStyles& styles);

/// `server.error`, or an empty line of no height.
[[nodiscard]] ConnectElement server_form_error_text(const connect_dialog::State& modal,
                                                    const ConnectStyles& styles);

} // namespace tarvex_ui::components::connect_dialog::server
