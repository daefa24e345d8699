#pragma once

#include "windows/map_editor/area_list/message.hpp"
#include "windows/map_editor/update.hpp"

#include <string>

// The new-folder dialog's arms of the area list's update: its name, its place and the
// creation's answer.
namespace tarvex_ui::windows::map_editor::dialogs {

void open_new_atlas(State& state);
void new_atlas_name_changed(State& state, std::string text);
/// A user who is not signed in keeps folders on this device whatever the choice.
void set_new_atlas_local(State& state, bool local);
[[nodiscard]] Update create_atlas(State& state);
/// A made folder closes the dialog, opens in the list, is tied to the window's server and
/// listed again from storage; a refusal shows in the dialog while it is open.
[[nodiscard]] Update atlas_created(State& state, area_list::AtlasCreated created);

} // namespace tarvex_ui::windows::map_editor::dialogs
