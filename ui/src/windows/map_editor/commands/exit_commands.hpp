#pragma once

#include "model/mapper_snapshot.hpp"
#include "windows/map_editor/commands/edit_command.hpp"

#include <functional>
#include <optional>

namespace tarvex_ui::windows::map_editor::commands {

/// The changes that give an exit exactly the state `exit` has: its texts (an absent one as the
/// empty text, which clears), destination, weight, flags, style and directions; never its
/// secret flag. `clear_to` when it has no destination
/// (and does not lead into an unshared map), so the changes also drop one added meanwhile.
[[nodiscard]] map::ExitChanges exit_update_from_exit(const model::IndexedExit& exit);

/// The exit `exit` of `room` as a new exit of that room: every field the creation takes; its
/// colour goes in the follow-up of the creating operation.
[[nodiscard]] map::NewExit new_exit_from(const model::IndexedExit& exit, SecretFlags secrets);

/// Deletes the exit; undo makes it again with all its fields (its old id then names the new
/// one). None when the area, room or exit is missing, or when the exit leads into a map not
/// shared with the user, whose destination undo could not restore (logged).
[[nodiscard]] std::optional<EditCommand>
map_command_delete_exit(const model::MapperSnapshot& snapshot, const map::RoomKey& room,
                        const ObjectId& exit);

/// A new exit of the room with the defaults: leaving by `Special`, weight 1, no destination;
/// undo deletes exactly that exit.
[[nodiscard]] EditCommand map_command_add_exit(const map::RoomKey& room);

/// One edit of one field of an exit: `change` turns the changes that restate the exit now
/// into the new ones (it is given the exit as it is); undo restates the old. Merged with the next
/// edit of the same `field` of the exit. None when the area, room or exit is missing.
[[nodiscard]] std::optional<EditCommand> map_command_update_exit(
    const model::MapperSnapshot& snapshot, const map::RoomKey& room, const ObjectId& exit,
    std::uint8_t field,
    const std::function<void(map::ExitChanges&, const model::IndexedExit&)>& change);

} // namespace tarvex_ui::windows::map_editor::commands
