/*
 * Assembles a command from its two operation lists and decides whether secret flags survive a copy
 * or restore. The slot table is sized by asking every operation which slot it names, so builders
 * only have to number their slots and fill in the ids they already know.
 */
#include "windows/map_editor/commands/edit_command.hpp"

#include "variant/overloaded.hpp"

#include <algorithm>

namespace tarvex_ui::windows::map_editor::commands {
namespace {

// An object named by its id uses no slot, so it adds nothing to the table.
std::optional<std::size_t> slot_of_ref(const ObjectRef& ref) {
    if (const auto* slot = std::get_if<SlotRef>(&ref)) return slot->index;
    return std::nullopt;
}

/// The slot an operation names, if any.
std::optional<std::size_t> named_slot(const EditOp& op) {
    using tarvex_platform::variant::Overloaded;
    using None = std::optional<std::size_t>;
    // Each operation is listed without a catch-all, so a new EditOp alternative does not compile
    // until it is given a case here. All cases must return the same type, hence the explicit None.
    return std::visit(
        Overloaded{
            [](const edit_op::CreateExit& create) -> None { return create.slot; },
            [](const edit_op::CreateLabel& create) -> None { return create.slot; },
            [](const edit_op::CreateShape& create) -> None { return create.slot; },
            [](const edit_op::UpdateExit& update) { return slot_of_ref(update.exit); },
            [](const edit_op::DeleteExit& remove) { return slot_of_ref(remove.exit); },
            [](const edit_op::UpdateLabel& update) { return slot_of_ref(update.label); },
            [](const edit_op::DeleteLabel& remove) { return slot_of_ref(remove.label); },
            [](const edit_op::UpdateShape& update) { return slot_of_ref(update.shape); },
            [](const edit_op::DeleteShape& remove) { return slot_of_ref(remove.shape); },
            [](const edit_op::UpdateRooms&) -> None { return std::nullopt; },
            [](const edit_op::CreateRooms&) -> None { return std::nullopt; },
            [](const edit_op::DeleteRoom&) -> None { return std::nullopt; },
            [](const edit_op::SetRoomProperty&) -> None { return std::nullopt; },
            [](const edit_op::DeleteRoomProperty&) -> None { return std::nullopt; },
            [](const edit_op::AddRoomTag&) -> None { return std::nullopt; },
            [](const edit_op::RemoveRoomTag&) -> None { return std::nullopt; },
            [](const edit_op::SetAreaProperty&) -> None { return std::nullopt; },
            [](const edit_op::DeleteAreaProperty&) -> None { return std::nullopt; },
            [](const edit_op::SetSecretMarks&) -> None { return std::nullopt; },
        },
        op);
}

} // namespace

EditCommand build_edit_command(std::vector<EditOp> forward, std::vector<EditOp> inverse) {
    std::size_t slots = 0;
    // Both lists count, as a slot may be named in only one of them. The table reaches to the
    // highest index: slots 0 and 2 give three entries, with slot 1 left empty. This has to happen
    // before the lists are moved away.
    for (const std::vector<EditOp>* list : {&forward, &inverse}) {
        for (const EditOp& op : *list) {
            if (const auto slot = named_slot(op)) slots = std::max(slots, *slot + 1);
        }
    }
    EditCommand command;
    command.forward = std::move(forward);
    command.inverse = std::move(inverse);
    command.id_slots.resize(slots);
    return command;
}

SecretFlags secret_flags_for(const model::AreaIndex& area) {
    // An area without an access record keeps its flags. With one, can_edit is tested first, so
    // shared secrets alone are not enough. An editor who is not the owner and has no secrets
    // shared gets false, and rows are then restored without a flag.
    if (!area.access) return {.kept = true};
    if (!area.access->can_edit) return {.kept = false};
    return {.kept = area.access->is_owner || area.access->include_secrets};
}

} // namespace tarvex_ui::windows::map_editor::commands
