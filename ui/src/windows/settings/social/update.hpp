#pragma once

#include "task/task.hpp"
#include "windows/settings/social/message.hpp"

namespace tarvex_ui::windows::settings::social {

/// Entering the section: loads the list for a verified account that has none and is not
/// waiting for one; otherwise nothing.
[[nodiscard]] tarvex_toolkit::task::Task<Message> social_panel_open(State& state);

/// Handles one message: a reload asks the service again, an answer shows the list or why
/// there is none.
[[nodiscard]] tarvex_toolkit::task::Task<Message> social_panel_update(State& state,
                                                                      Message message);

} // namespace tarvex_ui::windows::settings::social
