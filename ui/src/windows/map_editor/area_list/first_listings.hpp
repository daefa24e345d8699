#pragma once

#include "windows/map_editor/area_list/message.hpp"
#include "windows/map_editor/update.hpp"

// The editor's first picture of its maps: the folder listing and the area listing of the first
// tick are taken together, so no row shows before both have come.
namespace tarvex_ui::windows::map_editor::area_list {

/// The first listing has started: its folders, and its areas when `areas_awaited`, are
/// awaited from now on.
void await_first_listings(State& state, bool areas_awaited);

/// An area list message as the editor takes it: while the first listing is awaited, its answers
/// are held until both have come and then taken together, the folders first; everything else
/// goes straight to the area list.
[[nodiscard]] Update take_message(State& state, AreaListMessage message);

} // namespace tarvex_ui::windows::map_editor::area_list
