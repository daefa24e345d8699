#pragma once

#include "windows/map_editor/servers/message.hpp"
#include "windows/map_editor/update.hpp"

// The servers' arm of the editor's update: waking the sync, the servers dialog and the
// listings and scopes it shows.
namespace tarvex_ui::windows::map_editor::servers {

[[nodiscard]] Update servers_update(State& state, ServersMessage message);

} // namespace tarvex_ui::windows::map_editor::servers
