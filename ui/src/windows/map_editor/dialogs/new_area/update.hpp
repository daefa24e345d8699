#pragma once

#include "windows/map_editor/area_list/message.hpp"
#include "windows/map_editor/update.hpp"

#include <optional>
#include <string>

// The new-map dialog's arms of the area list's update: its name, the creation and its answer.
namespace tarvex_ui::windows::map_editor::dialogs {

/// The dialog for a map outside folders, or inside `folder`.
void open_new_area(State& state, std::optional<AtlasId> folder);
void new_area_name_changed(State& state, std::string text);
/// Starts the creation under the trimmed name; the dialog stays open until it answers.
[[nodiscard]] Update create_area(State& state);
/// A made map closes the dialog, is tied to the window's server and shown; a refusal shows
/// in the dialog while it is open.
[[nodiscard]] Update area_created(State& state, area_list::AreaCreated created);

} // namespace tarvex_ui::windows::map_editor::dialogs
