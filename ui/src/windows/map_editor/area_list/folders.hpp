#pragma once

#include "windows/map_editor/update.hpp"

// The area list's dialogs and renames of folders and of new maps: making a map (in a folder
// or outside), making, renaming and deleting a folder, and moving a map between folders.
namespace tarvex_ui::windows::map_editor::area_list {

void open_new_area(State& state, std::optional<AtlasId> folder);
void new_area_name_changed(State& state, std::string text);
/// Starts the creation under the trimmed name; the dialog stays open until it answers.
[[nodiscard]] Update create_area(State& state);
/// A made map closes the dialog, is tied to the window's server and shown; a refusal shows
/// in the dialog while it is open.
[[nodiscard]] Update area_created(State& state, AreaCreated created);

void open_new_atlas(State& state);
void new_atlas_name_changed(State& state, std::string text);
/// A user who is not signed in keeps folders on this device whatever the choice.
void set_new_atlas_local(State& state, bool local);
[[nodiscard]] Update create_atlas(State& state);
[[nodiscard]] Update atlas_created(State& state, AtlasCreated created);

void start_rename_atlas(State& state, const AtlasId& atlas);
void rename_atlas_input_changed(State& state, std::string text);
/// The list shows the new name at once; storage is told after.
[[nodiscard]] Update commit_rename_atlas(State& state);
void request_delete_atlas(State& state, const AtlasId& atlas);
/// The folder leaves the list at once; its maps become loose maps in storage.
[[nodiscard]] Update confirm_delete_atlas(State& state);
/// A refused rename or deletion is logged and the folders listed again, which undoes it.
[[nodiscard]] Update atlas_change_failed(State& state, std::string_view what,
                                         std::optional<std::string> error);

/// The folders of the map's own tier (a cloud map moves only between cloud folders, a local
/// one between local folders), by name; only for the user's own maps.
void open_move_area(State& state, const AreaId& area);
/// The dialog closes; an own map moves by a task.
[[nodiscard]] Update move_area(State& state, const MoveArea& moved);

} // namespace tarvex_ui::windows::map_editor::area_list
