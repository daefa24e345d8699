#pragma once

#include "windows/map_editor/dialogs/message.hpp"
#include "windows/map_editor/update.hpp"

// The dialogs' arm of the editor's update: the share, transfer and copy dialogs, and the close
// of whichever dialog is open.
namespace tarvex_ui::windows::map_editor::dialogs {

[[nodiscard]] Update dialogs_update(State& state, DialogMessage message);

} // namespace tarvex_ui::windows::map_editor::dialogs
