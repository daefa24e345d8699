#pragma once

#include "model/mapper_snapshot.hpp"
#include "view/map_item.hpp"
#include "windows/map_editor/commands/edit_command.hpp"

#include <optional>
#include <span>

namespace tarvex_ui::windows::map_editor::commands {

/// Deletes the items of `area` among `items` in one undo step. Undo brings back the rooms with
/// their fields, properties, tags and exits, points the exits of other rooms (of any loaded
/// area) that led to them at them again, and makes the labels and shapes again. An exit into
/// an unshared map comes back without destination (logged). None when no item is in the area.
[[nodiscard]] std::optional<EditCommand>
map_command_delete_selection(const model::MapperSnapshot& snapshot, const AreaId& area,
                             std::span<const tarvex_mapview::view::MapItem> items);

} // namespace tarvex_ui::windows::map_editor::commands
