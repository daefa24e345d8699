#pragma once

#include "windows/automations/steps.hpp"

// The reads of the server's files, modules and settings, and what a change to the files means
// for the page that made it.

namespace tarvex_ui::windows::automations::loading {

[[nodiscard]] Update loading_update(State& state, Message message);

/// Reads everything again, and every session of the server reloads its automations.
[[nodiscard]] Update reload_all(State& state);

} // namespace tarvex_ui::windows::automations::loading
