#pragma once

#include "windows/map_editor/servers/message.hpp"
#include "windows/map_editor/update.hpp"

// The servers dialog of a map or folder, in the servers section's update.
namespace tarvex_ui::windows::map_editor::dialogs {

/// The dialog of `target`, listing the window's last server listing.
[[nodiscard]] Update open_servers(State& state, const ScopeTarget& target);
/// A server checked or unchecked in the open dialog: applied to the window's scopes and asked
/// of the application. Nothing without that dialog.
[[nodiscard]] Update toggle_server(State& state, const servers::ToggleServer& toggled);

} // namespace tarvex_ui::windows::map_editor::dialogs
