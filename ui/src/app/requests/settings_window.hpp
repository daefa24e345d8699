#pragma once

#include "app/app_message.hpp"
#include "app/app_state.hpp"
#include "task/task.hpp"

namespace tarvex_ui::app::requests {

/// Per open session, in ascending id order, a task that hands the session `settings`; the
/// session keeps them and passes its runtime the part the runtime uses.
[[nodiscard]] tarvex_toolkit::task::Task<AppMessage>
forward_settings_to_sessions(const AppState& state,
                             const tarvex_records::settings::Settings& settings);

/// Tells every session's mapper and the mapper of every map editor window that the user
/// signed in or out.
void notify_mappers_account_changed(const AppState& state);

/// Saves the current settings, with the area preferences the application holds, in the
/// background.
[[nodiscard]] tarvex_toolkit::task::Task<AppMessage> save_settings(AppState& state);

} // namespace tarvex_ui::app::requests
