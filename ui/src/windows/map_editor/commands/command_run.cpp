#include "windows/map_editor/commands/command_run.hpp"

#include "mapper/room_batches.hpp"
#include "variant/overloaded.hpp"

#include <cstdint>
#include <optional>
#include <utility>

namespace tarvex_ui::windows::map_editor::commands {
namespace {

namespace mapper = tarvex_maps::mapper;

std::vector<std::pair<RoomNumber, map::RoomUpdate>> room_writes(std::vector<RoomPatch> rooms) {
    std::vector<std::pair<RoomNumber, map::RoomUpdate>> writes;
    writes.reserve(rooms.size());
    for (RoomPatch& room : rooms) {
        writes.emplace_back(room.room_number, std::move(room.update));
    }
    return writes;
}

// Runs one list; the operations and the command's slots are read, the command's count of
// creations raised.
class Runner {
public:
    Runner(mapper::Mapper& mapper, EditCommand& command, const ReplacedIds& replaced)
        : mapper_(mapper), command_(command), replaced_(replaced) {}

    /// False when the run must stop here.
    bool run(const EditOp& op) {
        using tarvex_platform::variant::Overloaded;
        return std::visit(
            Overloaded{
                [&](const edit_op::UpdateRooms& write) {
                    if (!flush()) return false;
                    // Rooms another writer removed meanwhile come back as new ones, which the
                    // session maps' cap may refuse: the run stops there, as a refused creation.
                    if (mapper::mapper_update_rooms(mapper_, write.area,
                                                    room_writes(write.rooms)) ==
                        mapper::RoomWrite::DroppedByCap) {
                        run_.refused = mapper::CreatedRooms{
                            .outcome = mapper::RoomsCreation::DroppedByCap, .taken = 0};
                        return false;
                    }
                    return true;
                },
                [&](const edit_op::CreateRooms& create) {
                    if (!flush()) return false;
                    // Made with the details that follow, in one write.
                    creating_ = create;
                    creations_before_ = run_.creations.size();
                    pending_before_ = command_.pending_creations;
                    details_area_ = create.area;
                    return true;
                },
                [&](const edit_op::DeleteRoom& remove) {
                    return delete_later(remove.area, remove.room_number);
                },
                [&](const edit_op::SetRoomProperty& set) {
                    return detail_later(set.area, mapper::room_detail::SetProperty{
                                                      set.room_number, set.name, set.value});
                },
                [&](const edit_op::DeleteRoomProperty& remove) {
                    return detail_later(remove.area, mapper::room_detail::DeleteProperty{
                                                         remove.room_number, remove.name});
                },
                [&](const edit_op::AddRoomTag& add) {
                    return detail_later(add.area,
                                        mapper::room_detail::AddTag{add.room_number, add.tag});
                },
                [&](const edit_op::RemoveRoomTag& remove) {
                    return detail_later(remove.area, mapper::room_detail::RemoveTag{
                                                         remove.room_number, remove.tag});
                },
                [&](const edit_op::SetAreaProperty& set) {
                    if (!flush()) return false;
                    mapper::mapper_set_area_property(mapper_, set.area, set.name, set.value);
                    return true;
                },
                [&](const edit_op::DeleteAreaProperty& remove) {
                    if (!flush()) return false;
                    // Whether the area still had it: either way it has it no more.
                    (void)mapper::mapper_delete_area_property(mapper_, remove.area, remove.name);
                    return true;
                },
                [&](const edit_op::CreateExit& create) {
                    ++command_.pending_creations;
                    run_.creations.push_back(
                        creation::Exit{.room = {create.area, create.room_number},
                                       .exit = create.exit,
                                       .follow_up = create.follow_up,
                                       .command_id = command_.command_id,
                                       .slot = create.slot,
                                       .replaces = held(create.slot, SlotKind::Exit)});
                    return true;
                },
                [&](const edit_op::UpdateExit& update) {
                    if (!flush()) return false;
                    if (const auto exit = resolve(update.exit, SlotKind::Exit)) {
                        mapper::mapper_set_exit(mapper_, {update.area, update.room_number}, *exit,
                                                update.changes);
                    }
                    return true;
                },
                [&](const edit_op::DeleteExit& remove) {
                    if (!flush()) return false;
                    if (const auto exit = resolve(remove.exit, SlotKind::Exit)) {
                        mapper::mapper_delete_exit(mapper_, {remove.area, remove.room_number},
                                                   *exit);
                    }
                    return true;
                },
                [&](const edit_op::CreateLabel& create) {
                    ++command_.pending_creations;
                    run_.creations.push_back(
                        creation::Label{.area = create.area,
                                        .label = create.label,
                                        .command_id = command_.command_id,
                                        .slot = create.slot,
                                        .replaces = held(create.slot, SlotKind::Label)});
                    return true;
                },
                [&](const edit_op::UpdateLabel& update) {
                    if (!flush()) return false;
                    if (const auto label = resolve(update.label, SlotKind::Label)) {
                        mapper::mapper_set_label(mapper_, update.area, *label, update.patch);
                    }
                    return true;
                },
                [&](const edit_op::DeleteLabel& remove) {
                    if (!flush()) return false;
                    if (const auto label = resolve(remove.label, SlotKind::Label)) {
                        mapper::mapper_delete_label(mapper_, remove.area, *label);
                    }
                    return true;
                },
                [&](const edit_op::CreateShape& create) {
                    ++command_.pending_creations;
                    run_.creations.push_back(
                        creation::Shape{.area = create.area,
                                        .shape = create.shape,
                                        .command_id = command_.command_id,
                                        .slot = create.slot,
                                        .replaces = held(create.slot, SlotKind::Shape)});
                    return true;
                },
                [&](const edit_op::UpdateShape& update) {
                    if (!flush()) return false;
                    if (const auto shape = resolve(update.shape, SlotKind::Shape)) {
                        mapper::mapper_set_shape(mapper_, update.area, *shape, update.patch);
                    }
                    return true;
                },
                [&](const edit_op::DeleteShape& remove) {
                    if (!flush()) return false;
                    if (const auto shape = resolve(remove.shape, SlotKind::Shape)) {
                        mapper::mapper_delete_shape(mapper_, remove.area, *shape);
                    }
                    return true;
                },
                [&](const edit_op::SetSecretMarks& set) {
                    if (!flush()) return false;
                    mapper::mapper_set_secret_marks(mapper_, set.marks);
                    run_.marks.push_back(set.marks);
                    return true;
                },
            },
            op);
    }

    /// Makes the writes held back for one write each; false when a room creation among them
    /// was refused, which ends the run there.
    bool flush() {
        if (creating_) {
            edit_op::CreateRooms create = std::move(*creating_);
            creating_.reset();
            const mapper::CreatedRooms made = mapper::mapper_create_rooms_with_details(
                mapper_, create.area, room_writes(std::move(create.rooms)), std::move(details_));
            details_.clear();
            if (made.outcome != mapper::RoomsCreation::Created) {
                // Nothing after the refused creation runs: its creations are not started.
                run_.creations.resize(creations_before_);
                command_.pending_creations = pending_before_;
                run_.refused = made;
                return false;
            }
        }
        if (!details_.empty()) {
            mapper::mapper_edit_room_details(mapper_, details_area_, std::move(details_));
            details_.clear();
        }
        if (!deleted_.empty()) {
            mapper::mapper_delete_rooms(mapper_, deleted_area_, deleted_);
            for (RoomNumber number : deleted_) {
                mapper::mapper_send_sync_op(mapper_,
                                            mapper::sync_op::DeleteRoom{{deleted_area_, number}});
            }
            deleted_.clear();
        }
        return true;
    }

    Run take() { return std::move(run_); }

private:
    std::optional<ObjectId> resolve(const ObjectRef& ref, SlotKind kind) const {
        if (const auto* literal = std::get_if<ObjectId>(&ref)) {
            return current_id(replaced_, *literal);
        }
        const std::optional<ObjectId> id = held(std::get<SlotRef>(ref).index, kind);
        // Another command may have brought the object back under a new id since the slot
        // was filled (this one deleted, that one's deletion undone).
        if (id) return current_id(replaced_, *id);
        return std::nullopt;
    }
    /// The id in slot `index` when it holds an object of `kind`.
    std::optional<ObjectId> held(std::size_t index, SlotKind kind) const {
        if (index >= command_.id_slots.size()) return std::nullopt;
        const IdSlot& slot = command_.id_slots[index];
        if (slot.kind != kind) return std::nullopt;
        return slot.id;
    }

    // Successive writes of one kind to one area are made together: a command's hundreds of
    // properties or deletions publish one snapshot, not one each, and the properties and tags
    // of rooms it makes are written with them. Creations run later anyway, so they do not
    // break a batch.
    bool detail_later(const AreaId& area, mapper::RoomDetailEdit edit) {
        if (!deleted_.empty() || ((creating_ || !details_.empty()) && details_area_ != area)) {
            if (!flush()) return false;
        }
        details_area_ = area;
        details_.push_back(std::move(edit));
        return true;
    }
    bool delete_later(const AreaId& area, RoomNumber number) {
        if (creating_ || !details_.empty() || (!deleted_.empty() && deleted_area_ != area)) {
            if (!flush()) return false;
        }
        deleted_area_ = area;
        deleted_.push_back(number);
        return true;
    }

    mapper::Mapper& mapper_;
    EditCommand& command_;
    const ReplacedIds& replaced_;
    Run run_;
    std::optional<edit_op::CreateRooms> creating_;
    // The creations and their count when `creating_` was held back.
    std::size_t creations_before_ = 0;
    std::uint64_t pending_before_ = 0;
    AreaId details_area_{};
    std::vector<mapper::RoomDetailEdit> details_;
    AreaId deleted_area_{};
    std::vector<RoomNumber> deleted_;
};

} // namespace

ObjectId current_id(const ReplacedIds& replaced, ObjectId id) {
    // Each replacement names a newly made id, so the chain ends; the bound keeps a damaged
    // table from looping.
    for (std::size_t step = 0; step <= replaced.size(); ++step) {
        const auto found = replaced.find(id);
        if (found == replaced.end()) return id;
        id = found->second;
    }
    return id;
}

Run run_command(mapper::Mapper& mapper, EditCommand& command, RunList list,
                const ReplacedIds& replaced) {
    // The lists stay as they are: every undo and redo runs the same operations again.
    const std::vector<EditOp>& ops = list == RunList::Forward ? command.forward : command.inverse;
    Runner runner(mapper, command, replaced);
    for (const EditOp& op : ops) {
        if (!runner.run(op)) break;
    }
    // A refusal in this last flush is in the run it hands back.
    (void)runner.flush();
    return runner.take();
}

} // namespace tarvex_ui::windows::map_editor::commands
