/*
 * Turns a selection of rooms, labels and shapes of one area into a single command: a forward list
 * that deletes them and an inverse list that rebuilds them. The selection loop looks the items up
 * in the snapshot, and the helpers sort the resulting operations into the lists of one shared
 * Deletion. Exits of surviving rooms are added once the full set of deleted rooms is known. Last,
 * the lists are joined in a fixed order and the ids of the existing objects go into the command's
 * slots. The map itself is not changed here, only when the command is run.
 */
#include "windows/map_editor/commands/delete_selection.hpp"

#include "logging/log.hpp"
#include "model/route_cell.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/commands/exit_commands.hpp"
#include "windows/map_editor/commands/room_commands.hpp"

#include <boost/unordered/unordered_flat_set.hpp>

#include <algorithm>
#include <utility>

namespace tarvex_ui::windows::map_editor::commands {
namespace {

namespace logging = tarvex_platform::logging;
using tarvex_mapview::view::MapItem;

const logging::Target kDeleteLog{"tarvex_ui::windows::map_editor::commands"};

using RoomKeys = boost::unordered_flat_set<map::RoomKey, model::RoomKeyHash>;

// The lists the deletion is assembled from, in the order undo needs them.
struct Deletion {
    AreaId area{};
    SecretFlags secrets{};
    std::vector<EditOp> delete_rooms{};
    std::vector<EditOp> delete_labels{};
    std::vector<EditOp> delete_shapes{};
    // Patches rather than operations, because all rooms go into one CreateRooms that succeeds or
    // is refused as a whole.
    std::vector<RoomPatch> restored_rooms{};
    // Properties, tags and own exits of the deleted rooms; these name their room, so they can only
    // run once it exists again.
    std::vector<EditOp> room_tails{};
    std::vector<EditOp> incoming{};
    std::vector<EditOp> create_labels{};
    std::vector<EditOp> create_shapes{};
    // Ids the objects have now, by slot; copied into the command after its slots have been sized.
    std::vector<std::pair<std::size_t, IdSlot>> known_slots{};
    tarvex_maps::mapper::SecretMarks marks{};
    // One counter for exits, labels and shapes, so no two objects share a slot. A room with two
    // exits followed by a label takes slots 0, 1 and 2.
    std::size_t next_slot = 0;
};

// Copies the room's own fields into an owned patch, so undo does not depend on the snapshot still
// being there. Properties, tags and exits are not part of it; delete_room queues them separately.
RoomPatch restored_room(const model::IndexedRoom& room, SecretFlags secrets) {
    map::RoomUpdate update{.title = std::string(room.title()),
                           .description = std::string(room.description()),
                           .level = room.level,
                           .x = room.x,
                           .y = room.y,
                           .color = room.color(),
                           .is_secret = secrets.of(room),
                           .external_id = {}};
    // Without an external id the change stays at its default, and the patch asks for none to be
    // set.
    if (room.external_id) update.external_id.change = map::ExternalIdChange::Set{*room.external_id};
    return {room.room_number, std::move(update)};
}

void delete_room(Deletion& deletion, const model::IndexedRoom& room) {
    const RoomNumber number = room.room_number;
    deletion.delete_rooms.push_back(edit_op::DeleteRoom{deletion.area, number});
    deletion.restored_rooms.push_back(restored_room(room, deletion.secrets));
    // A copy, so that sorting and moving values out below leaves the snapshot's room untouched.
    std::vector<std::pair<std::string, model::PropertyValue>> properties(room.properties().begin(),
                                                                         room.properties().end());
    // Ordered by name, then value, so the undo list does not depend on the order in which the room
    // stores its properties.
    std::ranges::sort(properties, [](const auto& a, const auto& b) {
        return std::tie(a.first, a.second.value) < std::tie(b.first, b.second.value);
    });
    for (auto& [name, value] : properties) {
        // SetRoomProperty has no field for the secret flag, so a secret property is also noted in
        // the marks. When flags are not kept, of() gives none and nothing is marked.
        if (deletion.secrets.of(value).value_or(false)) {
            deletion.marks.room_properties.push_back({number, name});
        }
        deletion.room_tails.push_back(
            edit_op::SetRoomProperty{deletion.area, number, name, std::move(value.value)});
    }
    for (const std::string& tag : room.tags()) {
        deletion.room_tails.push_back(edit_op::AddRoomTag{deletion.area, number, tag});
    }
    for (const model::IndexedExit& exit : room.exits) {
        const std::size_t slot = deletion.next_slot++;
        // The forward list never names this slot, since DeleteRoom stands for the exits too; it is
        // the CreateExit below that makes build_edit_command reserve it.
        deletion.known_slots.push_back({slot, {.kind = SlotKind::Exit, .id = exit.id}});
        if (exit.to_unknown) {
            logging::warn(kDeleteLog,
                          "map editor: deleting room {} discards an exit to an unshared map; undo "
                          "will recreate it without its destination",
                          number);
        }
        deletion.room_tails.push_back(
            edit_op::CreateExit{.area = deletion.area,
                                .room_number = number,
                                .slot = slot,
                                .exit = new_exit_from(exit, deletion.secrets),
                                .follow_up = exit_update_from_exit(exit)});
    }
}

// The exits of rooms left standing that lead into a deleted room, restated as they are: the
// deletion takes their destination, undo gives it back. The snapshot's index of incoming exits
// names the rooms to look at.
void relink_incoming(Deletion& deletion, const model::MapperSnapshot& snapshot,
                     const RoomKeys& deleted) {
    std::vector<map::RoomKey> sources;
    for (const map::RoomKey& to : deleted) {
        for (const model::IncomingSource& source : model::snapshot_incoming(snapshot, to)) {
            // A source that is deleted itself is left out: its exits are created anew, destination
            // included, from its own room tails.
            if (!deleted.contains(source.room)) sources.push_back(source.room);
        }
    }
    // Each room once, in a fixed order, whichever deleted rooms it leads into.
    std::ranges::sort(sources);
    // unique only drops neighbours that are equal, hence the sort before it. Rooms 3, 1, 3 of one
    // area become 1, 3, 3 and end as 1, 3.
    const auto repeats = std::ranges::unique(sources);
    sources.erase(repeats.begin(), repeats.end());
    for (const map::RoomKey& from : sources) {
        const model::AreaIndex* index = area_in(snapshot, from.area_id);
        const model::SharedRoom room =
            index == nullptr ? nullptr : model::area_find_room(*index, from.room_number);
        // An area or room the snapshot does not hold is passed over, and its exits are not
        // restated.
        if (!room) continue;
        for (const model::IndexedExit& exit : room->exits) {
            if (!exit.to_area_id || !exit.to_room_number) continue;
            // A source room may have other exits too; only those whose destination is being
            // deleted are touched.
            if (!deleted.contains(map::RoomKey{*exit.to_area_id, *exit.to_room_number})) continue;
            map::ExitChanges restated = exit_update_from_exit(exit);
            // The exit has a destination, as checked above, so the update must not carry a request
            // to clear it.
            restated.clear_to.reset();
            // The exit outlives the deletion and keeps its id, so it is named by id and needs no
            // slot.
            deletion.incoming.push_back(edit_op::UpdateExit{
                from.area_id, from.room_number, ObjectRef{exit.id}, std::move(restated)});
        }
    }
}

// Everything but the id is carried over, as a created label gets a new one. The secret flag is
// left unset when the area's flags are not kept.
map::NewLabel new_label_from(const map::Label& label, SecretFlags secrets) {
    return {.level = label.level,
            .x = label.x,
            .y = label.y,
            .width = label.width,
            .height = label.height,
            .horizontal_alignment = label.horizontal_alignment,
            .vertical_alignment = label.vertical_alignment,
            .text = label.text,
            .color = label.color,
            .background_color = label.background_color,
            .font_size = label.font_size,
            .font_weight = label.font_weight,
            .is_secret = secrets.of(label)};
}

map::NewShape new_shape_from(const map::Shape& shape, SecretFlags secrets) {
    return {.level = shape.level,
            .x = shape.x,
            .y = shape.y,
            .width = shape.width,
            .height = shape.height,
            .background_color = shape.background_color,
            .stroke_color = shape.stroke_color,
            .shape_type = shape.shape_type,
            .border_radius = shape.border_radius,
            .stroke_width = shape.stroke_width,
            .is_secret = secrets.of(shape)};
}

// Deletion and creation share one slot. It starts with the label's present id, which the first run
// deletes; when undo creates the label again, the history writes the new id into the slot, and
// redo then deletes that one.
void delete_label(Deletion& deletion, const map::Label& label) {
    const std::size_t slot = deletion.next_slot++;
    deletion.known_slots.push_back({slot, {.kind = SlotKind::Label, .id = label.id}});
    deletion.delete_labels.push_back(edit_op::DeleteLabel{deletion.area, SlotRef{slot}});
    deletion.create_labels.push_back(
        edit_op::CreateLabel{deletion.area, slot, new_label_from(label, deletion.secrets)});
}

// Uses its slot in the same way as delete_label, so redo finds the shape under whatever id undo
// gave it.
void delete_shape(Deletion& deletion, const map::Shape& shape) {
    const std::size_t slot = deletion.next_slot++;
    deletion.known_slots.push_back({slot, {.kind = SlotKind::Shape, .id = shape.id}});
    deletion.delete_shapes.push_back(edit_op::DeleteShape{deletion.area, SlotRef{slot}});
    deletion.create_shapes.push_back(
        edit_op::CreateShape{deletion.area, slot, new_shape_from(shape, deletion.secrets)});
}

// Moves the operations out, so `from` must not be read afterwards; each list is appended once.
void append(std::vector<EditOp>& to, std::vector<EditOp>& from) {
    std::ranges::move(from, std::back_inserter(to));
}

} // namespace

std::optional<EditCommand> map_command_delete_selection(const model::MapperSnapshot& snapshot,
                                                        const AreaId& area,
                                                        std::span<const MapItem> items) {
    const model::AreaIndex* index = area_in(snapshot, area);
    if (index == nullptr) return std::nullopt;
    Deletion deletion{.area = area, .secrets = secret_flags_for(*index)};
    deletion.marks.area_id = area;
    RoomKeys deleted;
    for (const MapItem& item : items) {
        switch (item.kind) {
        case MapItem::Kind::Room:
            if (const model::SharedRoom room = model::area_find_room(*index, item.room_number)) {
                // A room listed twice is deleted once: the second insert reports false, and its
                // operations are not queued again.
                if (deleted.insert(map::RoomKey{area, item.room_number}).second) {
                    delete_room(deletion, *room);
                }
            }
            break;
        case MapItem::Kind::Label:
            if (const auto* label = tarvex_mapview::view::find_by_id(index->labels, item.id)) {
                delete_label(deletion, *label);
            }
            break;
        case MapItem::Kind::Shape:
            if (const auto* shape = tarvex_mapview::view::find_by_id(index->shapes, item.id)) {
                delete_shape(deletion, *shape);
            }
            break;
        }
    }
    // Items that were not found have queued nothing, so a selection made only of those gives no
    // command.
    if (deletion.delete_rooms.empty() && deletion.delete_labels.empty() &&
        deletion.delete_shapes.empty()) {
        return std::nullopt;
    }
    // Has to wait for the end of the loop: with a partial set, a room selected later would still
    // count as surviving.
    if (!deleted.empty()) relink_incoming(deletion, snapshot, deleted);

    std::vector<EditOp> forward;
    append(forward, deletion.delete_rooms);
    append(forward, deletion.delete_labels);
    append(forward, deletion.delete_shapes);
    std::vector<EditOp> inverse;
    // The rooms come first and all at once: a refused creation leaves everything as it is, and
    // exits between two deleted rooms find both again.
    if (!deletion.restored_rooms.empty()) {
        inverse.push_back(edit_op::CreateRooms{area, std::move(deletion.restored_rooms)});
    }
    // Properties, tags and exits need their rooms, and the restated exits of other rooms need
    // their destinations, so both follow the creation.
    append(inverse, deletion.room_tails);
    append(inverse, deletion.incoming);
    append(inverse, deletion.create_labels);
    append(inverse, deletion.create_shapes);
    // Comes after the room tails, since a property has to be written before it can be marked.
    if (!deletion.marks.room_properties.empty()) {
        inverse.push_back(edit_op::SetSecretMarks{std::move(deletion.marks)});
    }
    EditCommand command = build_edit_command(std::move(forward), std::move(inverse));
    // build_edit_command leaves the slots empty. Each known slot is named by a creation in the
    // inverse list, so at() finds it in range.
    for (const auto& [slot, id] : deletion.known_slots) {
        command.id_slots.at(slot) = id;
    }
    return command;
}

} // namespace tarvex_ui::windows::map_editor::commands
