#pragma once

#include "windows/map_editor/update.hpp"

// The offer of a map's or folder's ownership to one friend.
namespace tarvex_ui::windows::map_editor::dialogs {

/// A map to transfer, named from the snapshot (empty when it lacks the map).
[[nodiscard]] TransferTarget transfer_target_of_area(const State& state, const AreaId& area);
/// A folder to transfer, named from the folder list (empty when it lacks the folder).
[[nodiscard]] TransferTarget transfer_target_of_atlas(const State& state, const AtlasId& atlas);

/// Replaces the open dialog by the transfer dialog and loads the friends.
[[nodiscard]] Update open_transfer_dialog(State& state, TransferTarget target);
/// Dropped unless the transfer dialog is open.
[[nodiscard]] Update transfer_dialog_update(State& state, TransferMessage message);

} // namespace tarvex_ui::windows::map_editor::dialogs
