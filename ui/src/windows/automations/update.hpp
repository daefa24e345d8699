#pragma once

#include "windows/automations/message.hpp"
#include "windows/automations/state.hpp"
#include "windows/automations/steps.hpp"
#include "windows/window_update.hpp"

#include <vector>

namespace tarvex_ui::windows::automations {

/// The messages a window is opened with, in order: the read of the automation files, the
/// module list and the package lists.
[[nodiscard]] std::vector<Message> startup_messages();

/// Handles one message. While the form or the module text has unsaved edits, a navigation
/// (and the close button) waits in `pending_navigation` until "Discard" or "Keep editing".
[[nodiscard]] Update automations_window_update(State& state, Message message);

} // namespace tarvex_ui::windows::automations
