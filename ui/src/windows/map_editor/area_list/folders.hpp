#pragma once

#include "windows/map_editor/update.hpp"

#include <optional>
#include <string>
#include <string_view>

// The folders' renames in their rows and the storage's refusals of folder changes. The
// dialogs of new maps and folders, of deleting a folder and of moving a map are in
// `dialogs/`, each with its update.
namespace tarvex_ui::windows::map_editor::area_list {

/// The folder list as the storage has it: a listing task; none without a mapper.
[[nodiscard]] Update relist_folders(const State& state);

void start_rename_atlas(State& state, const AtlasId& atlas);
void rename_atlas_input_changed(State& state, std::string text);
/// The list shows the new name at once; storage is told after.
[[nodiscard]] Update commit_rename_atlas(State& state);
/// A refused rename or deletion is logged and the folders listed again, which undoes it.
[[nodiscard]] Update atlas_change_failed(State& state, std::string_view what,
                                         std::optional<std::string> error);

} // namespace tarvex_ui::windows::map_editor::area_list
