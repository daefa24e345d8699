/*
 * Edits the rooms, exits, properties, labels and shapes of one area in place, or merges an update
 * into a copy. Updates are partial: an optional that holds nothing leaves the stored value alone,
 * which `replace_if_given` does for plain fields. Room upserts and new exits find their room
 * through `first_room`, and an upsert then hands its update to `apply_room_update`. What these
 * functions return are values of their own, not references into the caller's lists.
 */
#include "storage/area_edits.hpp"

#include "uuid/uuid.hpp"
#include "variant/overloaded.hpp"

#include <algorithm>

namespace tarvex_maps::storage {

namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudError;
using tarvex_cloud::cloud_api::CloudResult;
namespace {

// `T` is deduced from both arguments and must agree, so this fits only fields that are not
// optional themselves. Optional fields, such as an exit's destination, are assigned directly where
// they are changed.
template <typename T> void replace_if_given(T& field, const std::optional<T>& given) {
    if (given) field = *given;
}

// Answers null when no room has the number. The pointer leads into the vector, so adding or
// erasing rooms can invalidate it.
map::RoomWithDetails* first_room(std::vector<map::RoomWithDetails>& rooms,
                                 std::int32_t room_number) {
    const auto found = std::ranges::find(rooms, room_number, &map::RoomWithDetails::room_number);
    return found == rooms.end() ? nullptr : &*found;
}

} // namespace

map::Room upsert_room_in_details(std::vector<map::RoomWithDetails>& rooms, const map::AreaId& area,
                                 std::int32_t room_number, const map::RoomUpdate& update,
                                 map::UtcTime now) {
    map::RoomWithDetails* room = first_room(rooms, room_number);
    if (room == nullptr) {
        // Appending may move the whole list to new storage, so pointers to rooms taken before this
        // call may no longer hold; `room` is set anew from the appended element.
        room = &rooms.emplace_back();
        // The update does not carry the number, so it is set here; otherwise the next upsert of
        // this number would not find the room and would append another.
        room->room_number = room_number;
    }
    apply_room_update(*room, update);
    // Read after the update, so the answer shows the merged room. `area` serves only this answer,
    // as the stored room is not given its area here.
    return {.area_id = area,
            .room_number = room->room_number,
            .title = room->title,
            .description = room->description,
            .level = room->level,
            .x = room->x,
            .y = room->y,
            .color = room->color,
            .created_at = now,
            .is_secret = room->is_secret,
            .external_id = room->external_id};
}

void apply_room_update(map::RoomWithDetails& room, const map::RoomUpdate& update) {
    replace_if_given(room.title, update.title);
    replace_if_given(room.description, update.description);
    replace_if_given(room.level, update.level);
    replace_if_given(room.x, update.x);
    replace_if_given(room.y, update.y);
    replace_if_given(room.color, update.color);
    replace_if_given(room.is_secret, update.is_secret);
    // An external id has three cases, which one optional could not tell apart: keep it, clear it,
    // or set a new one.
    std::visit(
        tarvex_platform::variant::Overloaded{
            [](const map::ExternalIdChange::Keep&) {},
            [&](const map::ExternalIdChange::Clear&) { room.external_id.reset(); },
            [&](const map::ExternalIdChange::Set& set) { room.external_id = set.external_id; },
        },
        update.external_id.change);
}

void delete_room_in_details(std::vector<map::RoomWithDetails>& rooms, const map::AreaId& area,
                            std::int32_t room_number) {
    // Erasing first means the loop below does not visit the exits of the removed rooms.
    std::erase_if(
        rooms, [&](const map::RoomWithDetails& room) { return room.room_number == room_number; });
    for (map::RoomWithDetails& room : rooms) {
        for (map::Exit& exit : room.exits) {
            // Both parts must match, and an empty destination equals neither. When room 5 of area
            // A is deleted, an exit to room 5 of A is detached, while one to room 5 of area B, or
            // one with no destination, is left as it is. A detached exit stays in its room with
            // its path, command and flags.
            if (exit.to_area_id != area || exit.to_room_number != room_number) continue;
            exit.to_area_id.reset();
            exit.to_room_number.reset();
            exit.to_direction.reset();
        }
    }
}

void set_property_in_list(std::vector<map::Property>& properties, std::string_view name,
                          std::string value) {
    const auto found = std::ranges::find(properties, name, &map::Property::name);
    if (found != properties.end()) {
        found->value = std::move(value);
        // `value` has been moved from by now, so the append below must not run as well.
        return;
    }
    properties.push_back({std::string(name), std::move(value), false});
}

CloudResult<map::Exit> create_exit_in_details(std::vector<map::RoomWithDetails>& rooms,
                                              const map::RoomKey& from, map::NewExit exit) {
    map::RoomWithDetails* room = first_room(rooms, from.room_number);
    if (room == nullptr) {
        return std::unexpected(
            CloudError{CloudError::RoomNotFound{from.area_id, from.room_number}});
    }
    // The destination is stored as given, without looking it up in `rooms`, so it may name another
    // area or a room not in the list. Absent optionals get their defaults here, `Normal` for the
    // style and false for the secrecy. The initializers must stay in the order in which
    // `map::Exit` declares its members.
    map::Exit created{
        .id = tarvex_platform::uuid::random_uuid_v4(),
        .from_direction = exit.from_direction,
        .to_area_id = exit.to_area_id,
        .to_room_number = exit.to_room_number,
        .to_direction = exit.to_direction,
        .path = std::move(exit.path).value_or(""),
        .is_hidden = exit.is_hidden,
        .is_closed = exit.is_closed,
        .is_locked = exit.is_locked,
        .weight = exit.weight,
        .command = std::move(exit.command).value_or(""),
        .style = exit.style.value_or(map::ExitStyle::Normal),
        .color = {},
        .to_unknown = false,
        .to_area_token = std::nullopt,
        .is_secret = exit.is_secret.value_or(false),
    };
    // The list gets a copy, so the exit returned, with its new id, stays valid however the list
    // changes later.
    room->exits.push_back(created);
    return created;
}

void apply_exit_changes(map::Exit& exit, const map::ExitChanges& changes) {
    replace_if_given(exit.from_direction, changes.from_direction);
    // An absent `clear_to` counts as false.
    if (changes.clear_to.value_or(false)) {
        exit.to_area_id.reset();
        exit.to_room_number.reset();
        exit.to_direction.reset();
    } else {
        // The three parts of a destination change independently. For an exit leading to room 3 of
        // area A, changes giving only room number 7 make it lead to room 7 of A, with its
        // direction kept.
        if (changes.to_area_id) exit.to_area_id = changes.to_area_id;
        if (changes.to_room_number) exit.to_room_number = changes.to_room_number;
        if (changes.to_direction) exit.to_direction = changes.to_direction;
    }
    replace_if_given(exit.path, changes.path);
    replace_if_given(exit.command, changes.command);
    replace_if_given(exit.color, changes.color);
    replace_if_given(exit.is_hidden, changes.is_hidden);
    replace_if_given(exit.is_closed, changes.is_closed);
    replace_if_given(exit.is_locked, changes.is_locked);
    replace_if_given(exit.is_secret, changes.is_secret);
    replace_if_given(exit.weight, changes.weight);
    replace_if_given(exit.style, changes.style);
}

// Works on a copy, so `stored` is left unchanged and the caller puts the result in place. A field
// without a line here keeps its stored value, so a field added to `LabelUpdate` needs its own line
// to take effect.
map::Label merge_label_update(const map::LabelUpdate& update, const map::Label& stored) {
    map::Label merged = stored;
    replace_if_given(merged.level, update.level);
    replace_if_given(merged.x, update.x);
    replace_if_given(merged.y, update.y);
    replace_if_given(merged.width, update.width);
    replace_if_given(merged.height, update.height);
    replace_if_given(merged.horizontal_alignment, update.horizontal_alignment);
    replace_if_given(merged.vertical_alignment, update.vertical_alignment);
    replace_if_given(merged.text, update.text);
    replace_if_given(merged.color, update.color);
    replace_if_given(merged.background_color, update.background_color);
    replace_if_given(merged.font_size, update.font_size);
    replace_if_given(merged.font_weight, update.font_weight);
    replace_if_given(merged.is_secret, update.is_secret);
    return merged;
}

map::Shape merge_shape_update(const map::ShapeUpdate& update, const map::Shape& stored) {
    map::Shape merged = stored;
    replace_if_given(merged.level, update.level);
    replace_if_given(merged.x, update.x);
    replace_if_given(merged.y, update.y);
    replace_if_given(merged.width, update.width);
    replace_if_given(merged.height, update.height);
    // A shape's colours are optional in the shape too, so they are assigned directly. As an absent
    // colour means no change, an update can replace a colour but not remove it.
    if (update.background_color) merged.background_color = update.background_color;
    if (update.stroke_color) merged.stroke_color = update.stroke_color;
    replace_if_given(merged.shape_type, update.shape_type);
    replace_if_given(merged.border_radius, update.border_radius);
    replace_if_given(merged.stroke_width, update.stroke_width);
    replace_if_given(merged.is_secret, update.is_secret);
    return merged;
}

} // namespace tarvex_maps::storage
