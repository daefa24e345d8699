#pragma once

#include "element/geometry.hpp"
#include "model/mapper_snapshot.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/commands/edit_command.hpp"

#include <optional>
#include <span>

// The builders of the canvas's gestures and keys: moves, new rooms, exits, labels and shapes,
// resizes and level moves. Each reads the snapshot and changes nothing.
namespace tarvex_ui::windows::map_editor::commands {

using tarvex_mapview::view::MapItem;

/// Moves the selected rooms, labels and shapes of `area` by the offset; the rooms in one write.
[[nodiscard]] std::optional<EditCommand>
map_command_move_selection(const model::MapperSnapshot& snapshot, const AreaId& area,
                           std::span<const MapItem> selection,
                           tarvex_toolkit::element::Vector delta);

/// Moves the selected rooms, labels and shapes of `area` `delta` levels up; none when nothing
/// is selected or a level would pass the 32-bit range.
[[nodiscard]] std::optional<EditCommand>
map_command_move_selection_levels(const model::MapperSnapshot& snapshot, const AreaId& area,
                                  std::span<const MapItem> selection, std::int32_t delta);

/// A command that makes one room and the room's number.
struct NewRoomCommand {
    EditCommand command;
    RoomNumber room_number = 0;
};

/// Where a new room of the canvas goes.
struct RoomPlace {
    std::int32_t level = 0;
    tarvex_toolkit::element::Point at{};
};

/// A new empty room numbered one above the area's highest; none when the area is not loaded
/// or its highest number is the largest there is.
[[nodiscard]] std::optional<NewRoomCommand>
map_command_add_room(const model::MapperSnapshot& snapshot, const AreaId& area, RoomPlace place);

/// The exits a drawn connection makes: `forward` from the source, and for a two-way one the
/// way back. With a point as target a new room is made there first.
struct ConnectCommand {
    EditCommand command;
    std::optional<RoomNumber> new_room;
};
[[nodiscard]] std::optional<ConnectCommand>
map_command_connect_rooms(const model::MapperSnapshot& snapshot, const AreaId& area,
                          std::int32_t level,
                          const tarvex_mapview::view::editor_message::DrawExit& drawn);

/// A new label ("Label", light grey, 16 px, centred) or shape (a dark rectangle) in the box.
[[nodiscard]] EditCommand map_command_add_label(const AreaId& area, std::int32_t level,
                                                const tarvex_toolkit::element::Rectangle& box);
[[nodiscard]] EditCommand map_command_add_shape(const AreaId& area, std::int32_t level,
                                                const tarvex_toolkit::element::Rectangle& box);

/// Gives a label or shape of the area a new box; none for a room or a missing item.
[[nodiscard]] std::optional<EditCommand>
map_command_set_item_rect(const model::MapperSnapshot& snapshot, const AreaId& area,
                          const MapItem& item, const tarvex_toolkit::element::Rectangle& box);

} // namespace tarvex_ui::windows::map_editor::commands
