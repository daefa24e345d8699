#pragma once

#include "components/connect_dialog/form_parts.hpp"
#include "components/connect_dialog/state.hpp"

namespace tarvex_ui::components::connect_dialog {

/// The whole dialog: the server list on the left and, on the right, the server form, a
/// profile form, the profile delete confirmation, or the selected server and its profiles.
/// The owner puts it in its modal frame and maps its messages into its own.
[[nodiscard]] ConnectElement connect_dialog_view(const State& modal, const ConnectStyles& styles);

} // namespace tarvex_ui::components::connect_dialog
