/*
 * Builds the undoable commands that delete, add and change a room's exits. Each builder pairs a
 * forward list with an inverse list, and the two that work on an existing exit first look it up in
 * the snapshot and take the old state from there. Nothing is written to the map here: the returned
 * command has still to be recorded and run. Deleting and adding name the exit through id slot 0,
 * because creating it again gives it a new id; an update names it by its id.
 */
#include "windows/map_editor/commands/exit_commands.hpp"

#include "logging/log.hpp"
#include "uuid/uuid.hpp"
#include "windows/map_editor/commands/room_commands.hpp"

#include <algorithm>

namespace tarvex_ui::windows::map_editor::commands {
namespace {

namespace logging = tarvex_platform::logging;

const logging::Target kExitLog{"tarvex_ui::windows::map_editor::commands"};

// `exit` points into the exits of `room`, so the room handle is kept beside it to hold them alive.
// `area` is borrowed from the snapshot, which must outlive this value.
struct FoundExit {
    const model::AreaIndex* area = nullptr;
    model::SharedRoom room;
    const model::IndexedExit* exit = nullptr;
};

// Goes from area to room to exit and gives none at the first one missing, so callers may use all
// three members of a result unchecked.
std::optional<FoundExit> find_exit(const model::MapperSnapshot& snapshot, const map::RoomKey& key,
                                   const ObjectId& id) {
    const model::AreaIndex* area = area_in(snapshot, key.area_id);
    if (area == nullptr) return std::nullopt;
    model::SharedRoom room = model::area_find_room(*area, key.room_number);
    if (!room) return std::nullopt;
    const auto exit = std::ranges::find(room->exits, id, &model::IndexedExit::id);
    if (exit == room->exits.end()) return std::nullopt;
    return FoundExit{area, room, &*exit};
}

} // namespace

map::ExitChanges exit_update_from_exit(const model::IndexedExit& exit) {
    map::ExitChanges changes;
    changes.from_direction = exit.from_direction;
    changes.to_area_id = exit.to_area_id;
    changes.to_room_number = exit.to_room_number;
    changes.to_direction = exit.to_direction;
    // Absent texts are restated as empty ones, which clear: a restated exit has no path, command
    // or colour that it did not have.
    changes.path = exit.path().value_or("");
    changes.is_hidden = exit.is_hidden;
    changes.is_closed = exit.is_closed;
    changes.is_locked = exit.is_locked;
    changes.weight = exit.weight;
    changes.command = exit.command().value_or("");
    changes.style = exit.style();
    changes.color = exit.color().value_or("");
    // All four must be missing: an exit with only `to_direction` set keeps it and is not cleared,
    // and one into an unshared map has a destination even though no area or room is named.
    if (!exit.to_area_id && !exit.to_room_number && !exit.to_direction && !exit.to_unknown) {
        changes.clear_to = true;
    }
    return changes;
}

// Absent path and command stay absent here, unlike in `exit_update_from_exit`, as a new exit has
// nothing to clear. The secret flag is looked up in `secrets`; the follow-up update does not carry
// it, so this is where undoing a deletion restores it.
map::NewExit new_exit_from(const model::IndexedExit& exit, SecretFlags secrets) {
    return {.from_direction = exit.from_direction,
            .to_area_id = exit.to_area_id,
            .to_room_number = exit.to_room_number,
            .to_direction = exit.to_direction,
            .path = exit.path(),
            .is_hidden = exit.is_hidden,
            .is_closed = exit.is_closed,
            .is_locked = exit.is_locked,
            .weight = exit.weight,
            .command = exit.command(),
            .style = exit.style(),
            .is_secret = secrets.of(exit)};
}

std::optional<EditCommand> map_command_delete_exit(const model::MapperSnapshot& snapshot,
                                                   const map::RoomKey& room, const ObjectId& exit) {
    const std::optional<FoundExit> found = find_exit(snapshot, room, exit);
    if (!found) return std::nullopt;
    if (found->exit->to_unknown) {
        logging::warn(kExitLog,
                      "map editor: refusing to delete exit {} — its destination is an unshared map "
                      "and could not be restored on undo",
                      tarvex_platform::uuid::format_uuid(exit));
        return std::nullopt;
    }
    std::vector<EditOp> forward;
    forward.push_back(edit_op::DeleteExit{room.area_id, room.room_number, SlotRef{0}});
    std::vector<EditOp> inverse;
    // The follow-up is written once the creation has succeeded and brings back the colour, which
    // `new_exit_from` leaves out.
    inverse.push_back(
        edit_op::CreateExit{.area = room.area_id,
                            .room_number = room.room_number,
                            .slot = 0,
                            .exit = new_exit_from(*found->exit, secret_flags_for(*found->area)),
                            .follow_up = exit_update_from_exit(*found->exit)});
    EditCommand command = build_edit_command(std::move(forward), std::move(inverse));
    // The delete names slot 0, not an id, so the slot must hold the present id before the first
    // run. When undo creates the exit again, the slot takes the new id and a redo then deletes
    // that one.
    command.id_slots[0] = {.kind = SlotKind::Exit, .id = exit};
    return command;
}

// No snapshot is read, so a missing room is not noticed here. The slot gets its id only when the
// creation has finished, and the inverse finds the exit through it.
EditCommand map_command_add_exit(const map::RoomKey& room) {
    std::vector<EditOp> forward;
    forward.push_back(
        edit_op::CreateExit{.area = room.area_id,
                            .room_number = room.room_number,
                            .slot = 0,
                            .exit = {.from_direction = map::Direction::Special, .weight = 1},
                            .follow_up = std::nullopt});
    std::vector<EditOp> inverse;
    inverse.push_back(edit_op::DeleteExit{room.area_id, room.room_number, SlotRef{0}});
    return build_edit_command(std::move(forward), std::move(inverse));
}

std::optional<EditCommand> map_command_update_exit(
    const model::MapperSnapshot& snapshot, const map::RoomKey& room, const ObjectId& exit,
    std::uint8_t field,
    const std::function<void(map::ExitChanges&, const model::IndexedExit&)>& change) {
    const std::optional<FoundExit> found = find_exit(snapshot, room, exit);
    if (!found) return std::nullopt;
    map::ExitChanges before = exit_update_from_exit(*found->exit);
    // `after` starts as a full copy of `before`, so the two differ just where `change` writes.
    // Raising a weight from 1 to 3 gives a forward update with 3 and an inverse with 1, all other
    // fields equal in both.
    map::ExitChanges after = before;
    change(after, *found->exit);
    std::vector<EditOp> forward;
    forward.push_back(
        edit_op::UpdateExit{room.area_id, room.room_number, ObjectRef{exit}, std::move(after)});
    std::vector<EditOp> inverse;
    inverse.push_back(
        edit_op::UpdateExit{room.area_id, room.room_number, ObjectRef{exit}, std::move(before)});
    EditCommand command = build_edit_command(std::move(forward), std::move(inverse));
    // The key holds the area, the exit and `field`, so two weight edits of one exit share it,
    // while edits made with different field codes do not.
    command.merge_key = MergeKey{merge_target::Exit{room.area_id, exit}, field, std::nullopt};
    return command;
}

} // namespace tarvex_ui::windows::map_editor::commands
