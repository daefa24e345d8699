/*
 * Builds the undoable commands for tags, properties and fields of rooms, areas, labels and shapes.
 * Each builder looks up its object in the snapshot, reads the values about to be overwritten, and
 * puts the new ones in a forward operation and the old ones in an inverse. The `*_fields_now`
 * functions do that reading for patches, restating just the fields a patch names. Edits of a
 * single property value or object field also get a merge key, which lets the history fold a run of
 * them into one undo entry.
 */
#include "windows/map_editor/commands/room_commands.hpp"

#include "map/tag.hpp"
#include "view/editor_state.hpp"

#include <utility>

namespace tarvex_ui::windows::map_editor::commands {
namespace {

// Each list is filled by `push_back` because the elements of a braced initializer list are const
// and would be copied, not moved.
EditCommand one_op_each(EditOp forward, EditOp inverse) {
    std::vector<EditOp> forward_list;
    forward_list.push_back(std::move(forward));
    std::vector<EditOp> inverse_list;
    inverse_list.push_back(std::move(inverse));
    return build_edit_command(std::move(forward_list), std::move(inverse_list));
}

// Null when the area is not loaded or has no such room; the builders treat both alike and return
// none.
model::SharedRoom room_in(const model::MapperSnapshot& snapshot, const map::RoomKey& room) {
    const model::AreaIndex* area = area_in(snapshot, room.area_id);
    if (area == nullptr) return nullptr;
    return model::area_find_room(*area, room.room_number);
}

// The property-value edits of one property merge; edits of two properties do not.
MergeKey property_key(MergeTarget target, std::string name) {
    // Rooms and areas share the field code, and the target keeps them apart. The name is the last
    // part of the key: two edits of `light` on one room have equal keys, edits of `light` and
    // `smell` do not.
    return MergeKey{std::move(target), field_code::kPropertyValue, std::move(name)};
}

// Adding and removing use the same two operations with their roles swapped. The text is normalized
// first, so that the lookup and both operations use the stored form of the tag.
std::optional<EditCommand> tag_command(const model::MapperSnapshot& snapshot,
                                       const map::RoomKey& room, std::string_view text,
                                       bool adding) {
    std::string tag = map::normalize_tag(text);
    if (tag.empty()) return std::nullopt;
    const model::SharedRoom stored = room_in(snapshot, room);
    // One comparison covers both cases: adding (true) stops when the tag is there, removing
    // (false) when it is not. Without it, undoing the addition of a tag the room already had would
    // take that tag away.
    if (!stored || stored->tags().contains(tag) == adding) return std::nullopt;
    edit_op::AddRoomTag add{room.area_id, room.room_number, tag};
    // The tag is moved here, so `add` has to take its copy first.
    edit_op::RemoveRoomTag remove{room.area_id, room.room_number, std::move(tag)};
    if (adding) return one_op_each(std::move(add), std::move(remove));
    return one_op_each(std::move(remove), std::move(add));
}

// Points into `records`, so the result is good only as long as the snapshot's list is; null when
// no record has the id.
template <typename Record>
const Record* record_by_id(const std::vector<Record>& records, const ObjectId& id) {
    return tarvex_mapview::view::find_by_id(records, id);
}

} // namespace

// The pointer is borrowed: it does not keep the area alive, so use it only while the snapshot
// exists.
const model::AreaIndex* area_in(const model::MapperSnapshot& snapshot, const AreaId& area) {
    const model::SharedAreaIndex* found = snapshot.areas.get(area);
    return found == nullptr ? nullptr : found->get();
}

// `fields` serves as a mask and its ordinary values are not read. For a patch with title and x on
// a room titled `Hall` at x 3, the result holds `Hall` and 3 and leaves the rest unset, so undo
// does not touch fields that the edit left alone.
map::RoomUpdate room_fields_now(const model::IndexedRoom& room, const map::RoomUpdate& fields) {
    map::RoomUpdate now;
    if (fields.title) now.title = std::string(room.title());
    if (fields.description) now.description = std::string(room.description());
    if (fields.color) now.color = room.color();
    if (fields.level) now.level = room.level;
    if (fields.x) now.x = room.x;
    if (fields.y) now.y = room.y;
    // The external id has three states, not two. `Keep` means the patch leaves it alone; for `Set`
    // and `Clear` alike the old state is restated, as `Clear` when the room had none, so that undo
    // removes an id the edit gave it.
    if (!std::holds_alternative<map::ExternalIdChange::Keep>(fields.external_id.change)) {
        if (room.external_id) {
            now.external_id.change = map::ExternalIdChange::Set{*room.external_id};
        } else {
            now.external_id.change = map::ExternalIdChange::Clear{};
        }
    }
    return now;
}

std::optional<EditCommand> map_command_add_room_tag(const model::MapperSnapshot& snapshot,
                                                    const map::RoomKey& room,
                                                    std::string_view tag) {
    return tag_command(snapshot, room, tag, true);
}

std::optional<EditCommand> map_command_remove_room_tag(const model::MapperSnapshot& snapshot,
                                                       const map::RoomKey& room,
                                                       std::string_view tag) {
    return tag_command(snapshot, room, tag, false);
}

// The whole selection becomes one command, undone in one step. With level 5 written to rooms 4 and
// 9, now on levels 0 and 2, the forward patches hold 5 and 5 and the inverse ones 0 and 2.
std::optional<EditCommand> map_command_set_selected_rooms(const model::MapperSnapshot& snapshot,
                                                          const AreaId& area,
                                                          std::span<const MapItem> selection,
                                                          const map::RoomUpdate& fields) {
    const model::AreaIndex* index = area_in(snapshot, area);
    if (index == nullptr) return std::nullopt;
    std::vector<RoomPatch> forward;
    std::vector<RoomPatch> inverse;
    for (const MapItem& item : selection) {
        // The selection can also hold other kinds of item, whose `room_number` must not be looked
        // up as a room.
        if (item.kind != MapItem::Kind::Room) continue;
        const model::SharedRoom room = model::area_find_room(*index, item.room_number);
        if (!room) continue;
        forward.push_back({item.room_number, fields});
        // Old values come from the snapshot, not from the patches before, so a room selected twice
        // gets the same inverse both times.
        inverse.push_back({item.room_number, room_fields_now(*room, fields)});
    }
    if (forward.empty()) return std::nullopt;
    return one_op_each(edit_op::UpdateRooms{area, std::move(forward)},
                       edit_op::UpdateRooms{area, std::move(inverse)});
}

std::optional<EditCommand> map_command_set_room_property(const model::MapperSnapshot& snapshot,
                                                         const map::RoomKey& room, std::string name,
                                                         std::string value) {
    const model::SharedRoom stored = room_in(snapshot, room);
    if (!stored) return std::nullopt;
    const std::optional<std::string> old = model::room_property_get(*stored, name);
    // The choice depends on whether the property exists, not on its text: an old empty value is
    // set again, a missing property is deleted. Both branches are wrapped in `EditOp` because the
    // conditional needs one common type.
    EditOp inverse =
        old ? EditOp(edit_op::SetRoomProperty{room.area_id, room.room_number, name, *old})
            : EditOp(edit_op::DeleteRoomProperty{room.area_id, room.room_number, name});
    EditCommand command = one_op_each(
        edit_op::SetRoomProperty{room.area_id, room.room_number, name, std::move(value)},
        std::move(inverse));
    // The operations above took copies of the name; the key is its last use and may move it.
    command.merge_key =
        property_key(merge_target::Room{room.area_id, room.room_number}, std::move(name));
    return command;
}

std::optional<EditCommand> map_command_delete_room_property(const model::MapperSnapshot& snapshot,
                                                            const map::RoomKey& room,
                                                            const std::string& name) {
    const model::SharedRoom stored = room_in(snapshot, room);
    if (!stored) return std::nullopt;
    std::optional<std::string> old = model::room_property_get(*stored, name);
    // Without an old value there would be nothing for undo to set, and the deletion would change
    // nothing.
    if (!old) return std::nullopt;
    return one_op_each(
        edit_op::DeleteRoomProperty{room.area_id, room.room_number, name},
        edit_op::SetRoomProperty{room.area_id, room.room_number, name, std::move(*old)});
}

// Works as for a room, but the merge target is the area alone, so a room's property of the same
// name has a different key.
std::optional<EditCommand> map_command_set_area_property(const model::MapperSnapshot& snapshot,
                                                         const AreaId& area, std::string name,
                                                         std::string value) {
    const model::AreaIndex* index = area_in(snapshot, area);
    if (index == nullptr) return std::nullopt;
    const std::optional<std::string> old = model::area_property_get(*index, name);
    EditOp inverse = old ? EditOp(edit_op::SetAreaProperty{area, name, *old})
                         : EditOp(edit_op::DeleteAreaProperty{area, name});
    EditCommand command =
        one_op_each(edit_op::SetAreaProperty{area, name, std::move(value)}, std::move(inverse));
    command.merge_key = property_key(merge_target::Area{area}, std::move(name));
    return command;
}

std::optional<EditCommand> map_command_delete_area_property(const model::MapperSnapshot& snapshot,
                                                            const AreaId& area,
                                                            const std::string& name) {
    const model::AreaIndex* index = area_in(snapshot, area);
    if (index == nullptr) return std::nullopt;
    std::optional<std::string> old = model::area_property_get(*index, name);
    if (!old) return std::nullopt;
    return one_op_each(edit_op::DeleteAreaProperty{area, name},
                       edit_op::SetAreaProperty{area, name, std::move(*old)});
}

// `field` goes into the merge key as given and is not compared with the fields `patch` sets, so
// the caller must pass a code that fits the patch.
std::optional<EditCommand> map_command_update_room(const model::MapperSnapshot& snapshot,
                                                   const map::RoomKey& room, std::uint8_t field,
                                                   map::RoomUpdate patch) {
    const model::SharedRoom stored = room_in(snapshot, room);
    if (!stored) return std::nullopt;
    // Must come before `patch` is moved into the forward list, since it tells which fields to
    // read.
    map::RoomUpdate before = room_fields_now(*stored, patch);
    std::vector<RoomPatch> forward{{room.room_number, std::move(patch)}};
    std::vector<RoomPatch> inverse{{room.room_number, std::move(before)}};
    EditCommand command = one_op_each(edit_op::UpdateRooms{room.area_id, std::move(forward)},
                                      edit_op::UpdateRooms{room.area_id, std::move(inverse)});
    command.merge_key =
        MergeKey{merge_target::Room{room.area_id, room.room_number}, field, std::nullopt};
    return command;
}

// A label moved from x 2 to x 7 gives a patch with x alone, and the result holds x 2 and nothing
// else. A new field of `LabelUpdate` needs a line here too, or undo will not restore it.
map::LabelUpdate label_fields_now(const map::Label& label, const map::LabelUpdate& patch) {
    map::LabelUpdate now;
    if (patch.level) now.level = label.level;
    if (patch.x) now.x = label.x;
    if (patch.y) now.y = label.y;
    if (patch.width) now.width = label.width;
    if (patch.height) now.height = label.height;
    if (patch.horizontal_alignment) now.horizontal_alignment = label.horizontal_alignment;
    if (patch.vertical_alignment) now.vertical_alignment = label.vertical_alignment;
    if (patch.text) now.text = label.text;
    if (patch.color) now.color = label.color;
    if (patch.background_color) now.background_color = label.background_color;
    if (patch.font_size) now.font_size = label.font_size;
    if (patch.font_weight) now.font_weight = label.font_weight;
    return now;
}

map::ShapeUpdate shape_fields_now(const map::Shape& shape, const map::ShapeUpdate& patch) {
    map::ShapeUpdate now;
    if (patch.level) now.level = shape.level;
    if (patch.x) now.x = shape.x;
    if (patch.y) now.y = shape.y;
    if (patch.width) now.width = shape.width;
    if (patch.height) now.height = shape.height;
    // An unset field in a patch means that it is left alone, so a missing colour has to be
    // restated as empty text. A shape without fill that is given `#ff0000` gets an inverse with
    // the empty text; left unset, the red would survive the undo.
    if (patch.background_color) now.background_color = shape.background_color.value_or("");
    if (patch.stroke_color) now.stroke_color = shape.stroke_color.value_or("");
    if (patch.shape_type) now.shape_type = shape.shape_type;
    if (patch.border_radius) now.border_radius = shape.border_radius;
    if (patch.stroke_width) now.stroke_width = shape.stroke_width;
    return now;
}

std::optional<EditCommand> map_command_update_label(const model::MapperSnapshot& snapshot,
                                                    const AreaId& area, const ObjectId& label,
                                                    std::uint8_t field, map::LabelUpdate patch) {
    const model::AreaIndex* index = area_in(snapshot, area);
    if (index == nullptr) return std::nullopt;
    const map::Label* stored = record_by_id(index->labels, label);
    if (stored == nullptr) return std::nullopt;
    // Reads the old values while `patch` is still whole; it is moved into the forward operation
    // next.
    map::LabelUpdate before = label_fields_now(*stored, patch);
    EditCommand command =
        one_op_each(edit_op::UpdateLabel{area, ObjectRef{label}, std::move(patch)},
                    edit_op::UpdateLabel{area, ObjectRef{label}, std::move(before)});
    command.merge_key = MergeKey{merge_target::Label{area, label}, field, std::nullopt};
    return command;
}

std::optional<EditCommand> map_command_update_shape(const model::MapperSnapshot& snapshot,
                                                    const AreaId& area, const ObjectId& shape,
                                                    std::uint8_t field, map::ShapeUpdate patch) {
    const model::AreaIndex* index = area_in(snapshot, area);
    if (index == nullptr) return std::nullopt;
    const map::Shape* stored = record_by_id(index->shapes, shape);
    if (stored == nullptr) return std::nullopt;
    map::ShapeUpdate before = shape_fields_now(*stored, patch);
    EditCommand command =
        one_op_each(edit_op::UpdateShape{area, ObjectRef{shape}, std::move(patch)},
                    edit_op::UpdateShape{area, ObjectRef{shape}, std::move(before)});
    // The target type is part of the key, so shape edits do not merge with label edits, even with
    // equal field codes.
    command.merge_key = MergeKey{merge_target::Shape{area, shape}, field, std::nullopt};
    return command;
}

} // namespace tarvex_ui::windows::map_editor::commands
