/*
 * Carries a folder's rename from the text field in its row to storage. The typed text lives in
 * area_list.folder_rename from start to commit; the commit takes it out, changes the listed name
 * and hands a task to the mapper. If storage refuses, a new listing brings back the names it
 * really has.
 */
#include "windows/map_editor/area_list/folders.hpp"

#include "logging/log.hpp"
#include "mapper/mapper.hpp"
#include "text/utf8.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/tasks.hpp"

#include <algorithm>
#include <utility>

namespace tarvex_ui::windows::map_editor::area_list {
namespace {

const tarvex_platform::logging::Target kFolderLog{"tarvex_ui::windows::map_editor::area_list"};

std::string trimmed(std::string_view text) {
    return std::string(tarvex_platform::text::trim_white_space(text));
}

} // namespace

Update relist_folders(const State& state) {
    if (!state.maps) return {};
    // The generation is zero until the state has seen one.
    return {.task = list_atlases(state.maps, state.sync_generation_seen.value_or(0)),
            .request = {}};
}

void start_rename_atlas(State& state, const AtlasId& atlas) {
    const auto& folders = state.area_list.folders;
    const auto found = std::ranges::find(folders, atlas, &tarvex_cloud::map::AtlasListItem::id);
    // A folder that is not listed starts with an empty text.
    state.area_list.folder_rename =
        AtlasRename{.atlas = atlas, .text = found == folders.end() ? std::string() : found->name};
}

void rename_atlas_input_changed(State& state, std::string text) {
    if (state.area_list.folder_rename) state.area_list.folder_rename->text = std::move(text);
}

Update commit_rename_atlas(State& state) {
    // Taking the rename out ends it even when the name is then dropped.
    std::optional<AtlasRename> rename = std::exchange(state.area_list.folder_rename, std::nullopt);
    if (!rename) return {};
    std::string name = trimmed(rename->text);
    // A blank name, or no mapper, leaves the folder as it was.
    if (name.empty() || !state.maps) return {};
    for (auto& folder : state.area_list.folders) {
        // Copied, because the task below takes the string itself.
        if (folder.id == rename->atlas) folder.name = name;
    }
    return {.task = rename_atlas_task(state.maps, rename->atlas, std::move(name)), .request = {}};
}

Update atlas_change_failed(State& state, std::string_view what, std::optional<std::string> error) {
    // Without an error text there is nothing to undo.
    if (!error) return {};
    tarvex_platform::logging::warn(kFolderLog, "map editor: atlas {} failed: {}", what, *error);
    return relist_folders(state);
}

} // namespace tarvex_ui::windows::map_editor::area_list
