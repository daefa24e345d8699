#pragma once

#include "model/mapper_snapshot.hpp"
#include "view/map_item.hpp"
#include "windows/map_editor/commands/edit_command.hpp"

#include <optional>
#include <span>
#include <string>

// The builders of the inspector's room, label, shape, property and tag edits. Each reads the
// snapshot for what undo restores and changes nothing; none means there is nothing to do.
namespace tarvex_ui::windows::map_editor::commands {

using tarvex_mapview::view::MapItem;

/// The fields `fields` names, with the values `room` has now; never the secret flag.
[[nodiscard]] map::RoomUpdate room_fields_now(const model::IndexedRoom& room,
                                              const map::RoomUpdate& fields);

/// Adds the tag in its stored form (trimmed, upper-cased); none when that is empty, the room
/// is missing or already has it.
[[nodiscard]] std::optional<EditCommand>
map_command_add_room_tag(const model::MapperSnapshot& snapshot, const map::RoomKey& room,
                         std::string_view tag);
/// Removes the tag; none when the room is missing or lacks it.
[[nodiscard]] std::optional<EditCommand>
map_command_remove_room_tag(const model::MapperSnapshot& snapshot, const map::RoomKey& room,
                            std::string_view tag);

/// Writes the fields of `fields` into every selected room of the area, undo putting back each
/// room's own values; none when no selected room is in the area.
[[nodiscard]] std::optional<EditCommand>
map_command_set_selected_rooms(const model::MapperSnapshot& snapshot, const AreaId& area,
                               std::span<const MapItem> selection, const map::RoomUpdate& fields);

/// Sets a property of the room (merged with the next edit of the same property); undo puts
/// back the old value or deletes it. None when the room is missing.
[[nodiscard]] std::optional<EditCommand>
map_command_set_room_property(const model::MapperSnapshot& snapshot, const map::RoomKey& room,
                              std::string name, std::string value);
/// None unless the room has the property.
[[nodiscard]] std::optional<EditCommand>
map_command_delete_room_property(const model::MapperSnapshot& snapshot, const map::RoomKey& room,
                                 const std::string& name);
[[nodiscard]] std::optional<EditCommand>
map_command_set_area_property(const model::MapperSnapshot& snapshot, const AreaId& area,
                              std::string name, std::string value);
[[nodiscard]] std::optional<EditCommand>
map_command_delete_area_property(const model::MapperSnapshot& snapshot, const AreaId& area,
                                 const std::string& name);

/// One edit of fields of one room, label or shape, merged with the next edit of the same
/// `field` of the same object; undo writes back the values of the fields `patch` sets. None
/// when the object is missing.
[[nodiscard]] std::optional<EditCommand>
map_command_update_room(const model::MapperSnapshot& snapshot, const map::RoomKey& room,
                        std::uint8_t field, map::RoomUpdate patch);
[[nodiscard]] std::optional<EditCommand>
map_command_update_label(const model::MapperSnapshot& snapshot, const AreaId& area,
                         const ObjectId& label, std::uint8_t field, map::LabelUpdate patch);
/// An absent fill or stroke is restored as the empty text (no colour), as an update cannot
/// take a colour away.
[[nodiscard]] std::optional<EditCommand>
map_command_update_shape(const model::MapperSnapshot& snapshot, const AreaId& area,
                         const ObjectId& shape, std::uint8_t field, map::ShapeUpdate patch);

/// The patch that restates the fields `patch` sets on `label` / `shape` as they are now.
[[nodiscard]] map::LabelUpdate label_fields_now(const map::Label& label,
                                                const map::LabelUpdate& patch);
[[nodiscard]] map::ShapeUpdate shape_fields_now(const map::Shape& shape,
                                                const map::ShapeUpdate& patch);

/// The loaded area `area`, or null.
[[nodiscard]] const model::AreaIndex* area_in(const model::MapperSnapshot& snapshot,
                                              const AreaId& area);

} // namespace tarvex_ui::windows::map_editor::commands
