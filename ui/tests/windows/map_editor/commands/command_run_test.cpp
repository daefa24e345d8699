/*
 * Checks how the operations of an edit command are carried out on the mapper and how the history
 * keeps track of what they create. Running a command, directly or by recording it, changes rooms
 * and properties at once and returns a run listing the exits, labels and shapes still to be
 * created. Each creation is made separately, and its answer puts the new id into a slot of the
 * command. Operations can name an item by its slot, so an undo reaches a created item only once
 * its answer has been recorded.
 */
#include "windows/map_editor/commands/command_run.hpp"

#include "windows/map_editor/commands/canvas_commands.hpp"
#include "windows/map_editor/commands/edit_history.hpp"
#include "windows/map_editor/commands/exit_commands.hpp"
#include "windows/map_editor/commands/room_commands.hpp"
#include "windows/map_editor/editor_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::commands::run_test {
namespace {

using testing::area_record;
using ::testing::Contains;
using testing::EditorFixture;
using testing::exit_record;
using ::testing::HasSubstr;
using testing::room_at;
namespace mapper = tarvex_maps::mapper;

const AreaId kArea = testing::area_id(1);

// Room 1 has the only exit, with a path, and one property; the area has a property of another
// name. The tests compare against these values to see what a command changed or left alone.
map::AreaWithDetails town() {
    std::vector<map::RoomWithDetails> rooms{room_at(1, 0, 0, "Gate"), room_at(2, 1, 0, "Road")};
    rooms[0].exits = {exit_record(1, map::Direction::East, kArea, 2, map::Direction::West)};
    rooms[0].exits[0].path = "north road";
    rooms[0].properties = {{"shop", "yes", false}};
    map::AreaWithDetails area = area_record(kArea, "Town", std::move(rooms));
    area.properties = {{"realm", "north", false}};
    return area;
}

// Runs the creations of `run` now, answering them in the order given by `order` (indexes into
// the run's creations).
void answer(EditorFixture& f, EditHistory& history, commands::Run run,
            std::vector<std::size_t> order) {
    // Creations left out of the order stay pending. The run is passed by value, so a caller can
    // answer the rest, or the same one again, in a later call.
    for (std::size_t index : order) {
        edit_history_record_creation(history, f.mapper(),
                                     run_creation(f.shared_mapper(), run.creations.at(index)));
    }
}

// Goes through exit_record to turn a number into an id the same way town() does, so exit_id(1) is
// the id of room 1's exit. The other arguments have no bearing on the id.
ObjectId exit_id(std::uint8_t n) {
    return exit_record(n, map::Direction::North, kArea, 0, map::Direction::South).id;
}

TEST(CommandRun, CreationsRaiseThePendingCountAndComeBackInAnyOrder) {
    EditorFixture f({town()});
    std::vector<EditOp> forward;
    // The four operations name slots 0 to 3 in list order, so creation i of the run belongs to
    // slot i.
    forward.push_back(edit_op::CreateExit{.area = kArea,
                                          .room_number = 2,
                                          .slot = 0,
                                          .exit = {.from_direction = map::Direction::Up},
                                          .follow_up = std::nullopt});
    forward.push_back(edit_op::CreateLabel{kArea, 1, {.width = 1, .height = 1}});
    forward.push_back(edit_op::CreateShape{kArea, 2, {.width = 1, .height = 1}});
    forward.push_back(edit_op::CreateShape{kArea, 3, {.width = 2, .height = 2}});
    EditHistory history;
    Recorded recorded =
        edit_history_record(history, f.mapper(), build_edit_command(std::move(forward), {}));
    ASSERT_EQ(recorded.run.creations.size(), 4U);
    EXPECT_EQ(history.undo.back().pending_creations, 4U);
    // The last creation is answered first. Two answers bring the count from 4 to 2, whichever two
    // they are.
    answer(f, history, recorded.run, {3, 1});
    EXPECT_EQ(history.undo.back().pending_creations, 2U);
    answer(f, history, recorded.run, {0, 2});
    EXPECT_EQ(history.undo.back().pending_creations, 0U);
    // The answers came as 3, 1, 0, 2, yet each kind sits in the slot its operation named: an
    // answer is matched by its slot and not by its arrival.
    const auto& slots = history.undo.back().id_slots;
    EXPECT_EQ(slots[0].kind, SlotKind::Exit);
    EXPECT_EQ(slots[1].kind, SlotKind::Label);
    EXPECT_EQ(slots[2].kind, SlotKind::Shape);
    EXPECT_EQ(slots[3].kind, SlotKind::Shape);
    EXPECT_EQ(f.area(kArea).shapes.size(), 2U);
    // A stray answer for a command with none out leaves the count at 0.
    answer(f, history, recorded.run, {1});
    EXPECT_EQ(history.undo.back().pending_creations, 0U);
}

TEST(CommandRun, AnOperationNamingAnEmptySlotOrOneOfAnotherKindIsSkipped) {
    EditorFixture f({town()});
    std::vector<EditOp> forward;
    forward.push_back(edit_op::DeleteExit{kArea, 1, SlotRef{0}});
    forward.push_back(edit_op::DeleteExit{kArea, 1, SlotRef{1}});
    std::vector<EditOp> inverse;
    inverse.push_back(edit_op::CreateLabel{kArea, 1, {}});
    EditCommand command = build_edit_command(std::move(forward), std::move(inverse));
    // The highest slot named is 1, so there are slots 0 and 1.
    ASSERT_EQ(command.id_slots.size(), 2U) << "sized by the slots the lists name";
    // Slot 0 stays empty. Slot 1 gets the id of an exit that does exist but is marked as a label,
    // so only the check of the kind keeps the second deletion from removing that exit.
    command.id_slots[1] = {.kind = SlotKind::Label, .id = exit_id(1)};
    const commands::Run run = run_command(f.mapper(), command, RunList::Forward, {});
    EXPECT_TRUE(run.creations.empty());
    EXPECT_EQ(f.room(kArea, 1)->exits.size(), 1U) << "no operation reached the exit";
}

TEST(CommandRun, PropertyDeletionsAreQueuedOnlyForAPropertyThatWasThere) {
    EditorFixture f({town()});
    // The counter is a running total, so the test compares it with an earlier reading and not with
    // a fixed number.
    const auto queued = [&] { return f.mapper().sync_counters().queued.load(); };
    const std::uint64_t before = queued();
    // Of the six deletions only the first finds its property. The area has no shop, the second
    // round comes after room 1 has lost its own, and nothing exists nowhere. Deleting what is
    // absent must not queue a request.
    for (const char* name : {"shop", "shop", "nothing"}) {
        std::vector<EditOp> forward;
        forward.push_back(edit_op::DeleteRoomProperty{kArea, 1, name});
        forward.push_back(edit_op::DeleteAreaProperty{kArea, name});
        EditCommand command = build_edit_command(std::move(forward), {});
        (void)run_command(f.mapper(), command, RunList::Forward, {});
    }
    EXPECT_EQ(queued(), before + 1) << "one room property was there";
    std::vector<EditOp> forward;
    forward.push_back(edit_op::DeleteAreaProperty{kArea, "realm"});
    EditCommand command = build_edit_command(std::move(forward), {});
    (void)run_command(f.mapper(), command, RunList::Forward, {});
    // The area does have a realm, so this deletion is queued and adds one to the one before.
    EXPECT_EQ(queued(), before + 2);
    EXPECT_TRUE(f.area(kArea).properties.empty());
}

TEST(CommandRun, RoomsAreMadeOnlyWhereTheirNumbersAreStillFree) {
    EditorFixture f({town()});
    // The room number is chosen from the snapshot when the command is built. Rooms 1 and 2 are in
    // use, so it is 3, and it can be taken by someone else before the command runs.
    auto added = map_command_add_room(*f.mapper().snapshot(), kArea, {.level = 0, .at = {4, 4}});
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->room_number, 3);
    // Another writer (a script) takes number 3 before the command runs.
    (void)mapper::mapper_upsert_room(f.mapper(), {kArea, 3}, {.title = "Scripted"});
    EditHistory history;
    const Recorded recorded = edit_history_record(history, f.mapper(), std::move(added->command));
    // A refused command gets no id and no place in the history; the run names the number that was
    // in the way.
    EXPECT_FALSE(recorded.command_id.has_value());
    ASSERT_TRUE(recorded.run.refused.has_value());
    EXPECT_EQ(recorded.run.refused->taken, 3);
    EXPECT_TRUE(history.undo.empty()) << "nothing to undo: undo would delete the script's room";
    EXPECT_EQ(f.room(kArea, 3)->title(), "Scripted");
    // The command would have put its room at 4, 4, so x 0 shows that it did not write over the
    // existing one.
    EXPECT_EQ(f.room(kArea, 3)->x, 0) << "the script's room is left as it was";
}

// The properties and tags of rooms a command makes are written with the rooms, in one write
// (the area's revision rises once for both), and queued after them; a creation refused
// because another writer took a number runs nothing after it, not even the creations that
// stood between it and the refusal.
TEST(CommandRun, RoomsAreWrittenWithTheDetailsThatFollowThemOrNothingAfterThemRuns) {
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken);
        EditorFixture f({town()});
        // Only the second of the two numbers is taken. Room 3 is still free, so its absence later
        // shows that the rooms are made together or not at all.
        if (taken) (void)mapper::mapper_upsert_room(f.mapper(), {kArea, 4}, {.title = "Scripted"});
        // Both readings come after the script's write, so the later comparisons measure the
        // command alone.
        const std::int64_t rev = f.area(kArea).rev;
        const std::uint64_t queued = f.mapper().sync_counters().queued.load();
        std::vector<EditOp> forward;
        forward.push_back(edit_op::CreateRooms{
            kArea,
            {{3, {.title = "Hall", .x = 2, .y = 0}}, {4, {.title = "Yard", .x = 3, .y = 0}}}});
        // The list mixes details of the new rooms, an exit creation, a property of the existing
        // room 1 and one of the area. The exit creation in the middle must not split the room
        // details into separate writes.
        forward.push_back(edit_op::SetRoomProperty{kArea, 3, "shop", "no"});
        forward.push_back(edit_op::CreateExit{.area = kArea,
                                              .room_number = 3,
                                              .slot = 0,
                                              .exit = {.from_direction = map::Direction::Up},
                                              .follow_up = std::nullopt});
        forward.push_back(edit_op::AddRoomTag{kArea, 4, "inn"});
        forward.push_back(edit_op::SetRoomProperty{kArea, 1, "shop", "maybe"});
        forward.push_back(edit_op::SetAreaProperty{kArea, "realm", "south"});
        EditCommand command = build_edit_command(std::move(forward), {});
        const commands::Run run = run_command(f.mapper(), command, RunList::Forward, {});
        if (taken) {
            ASSERT_TRUE(run.refused.has_value());
            EXPECT_EQ(run.refused->taken, 4);
            // The exit would start from room 3, which was not made, so its creation is dropped and
            // nothing is left pending.
            EXPECT_TRUE(run.creations.empty());
            EXPECT_EQ(command.pending_creations, 0U);
            EXPECT_EQ(f.room(kArea, 3), nullptr);
            EXPECT_EQ(f.room(kArea, 4)->title(), "Scripted");
            EXPECT_EQ(model::room_property_get(*f.room(kArea, 1), "shop"), "yes");
            EXPECT_EQ(model::area_property_get(f.area(kArea), "realm"), "north");
            // An unchanged revision and queue show that the refusal came before any write, so
            // there is nothing to roll back.
            EXPECT_EQ(f.area(kArea).rev, rev);
            EXPECT_EQ(f.mapper().sync_counters().queued.load(), queued);
            continue;
        }
        EXPECT_FALSE(run.refused.has_value());
        EXPECT_EQ(run.creations.size(), 1U);
        EXPECT_EQ(command.pending_creations, 1U);
        EXPECT_EQ(model::room_property_get(*f.room(kArea, 3), "shop"), "no");
        // The tag was given as inn and is stored in capitals.
        EXPECT_EQ(f.room(kArea, 4)->tags(), std::set<std::string>{"INN"});
        EXPECT_EQ(model::room_property_get(*f.room(kArea, 1), "shop"), "maybe");
        EXPECT_EQ(model::area_property_get(f.area(kArea), "realm"), "south");
        // The first step covers both new rooms, the property and tag on them and room 1's
        // property; the second is the area's own property.
        EXPECT_EQ(f.area(kArea).rev, rev + 2) << "the rooms with their details, then the area";
        // Two rooms, their property and tag, the third property, the area's property.
        EXPECT_EQ(f.mapper().sync_counters().queued.load(), queued + 6);
    }
}

TEST(CommandRun, ACreatedExitGetsItsFollowUpAfterItsCommandLeftTheHistory) {
    EditorFixture f({town()});
    std::vector<EditOp> forward;
    map::ExitChanges colour;
    colour.color = "#ff0000";
    forward.push_back(edit_op::CreateExit{.area = kArea,
                                          .room_number = 2,
                                          .slot = 0,
                                          .exit = {.from_direction = map::Direction::Up},
                                          .follow_up = colour});
    EditHistory history;
    Recorded recorded =
        edit_history_record(history, f.mapper(), build_edit_command(std::move(forward), {}));
    // The command is gone by the time the answer arrives, so the colour has to travel with the
    // creation in the run and cannot be looked up in the history.
    edit_history_clear(history);
    answer(f, history, recorded.run, {0});
    const auto& exits = f.room(kArea, 2)->exits;
    ASSERT_EQ(exits.size(), 1U);
    EXPECT_EQ(exits[0].color(), "#ff0000");
}

TEST(CommandRun, AnIdNamedBeforeADeletionReachesTheExitItsUndoMade) {
    EditorFixture f({town()});
    EditHistory history;
    const map::RoomKey gate{kArea, 1};
    const ObjectId exit = exit_id(1);
    // The rename is recorded before the deletion and names the exit by its first id. Its undo will
    // run after that id has gone out of use.
    auto renamed = map_command_update_exit(
        *f.mapper().snapshot(), gate, exit, field_code::kExitPath,
        [](map::ExitChanges& changes, const model::IndexedExit&) { changes.path = "lane"; });
    ASSERT_TRUE(renamed.has_value());
    (void)edit_history_record(history, f.mapper(), std::move(*renamed));
    auto deleted = map_command_delete_exit(*f.mapper().snapshot(), gate, exit);
    ASSERT_TRUE(deleted.has_value());
    (void)edit_history_record(history, f.mapper(), std::move(*deleted));
    EXPECT_TRUE(f.room(kArea, 1)->exits.empty());

    // Undoing the deletion means creating the exit again, so it returns a run, and the exit is
    // back only once that creation has been answered.
    std::optional<commands::Run> restored = edit_history_undo(history, f.mapper());
    ASSERT_TRUE(restored.has_value());
    answer(f, history, *restored, {0});
    ASSERT_EQ(f.room(kArea, 1)->exits.size(), 1U);
    EXPECT_NE(f.room(kArea, 1)->exits[0].id, exit) << "storage gave the exit a new id";
    // The exit returns as it was when deleted, with the renamed path, so the older edit still has
    // something to undo.
    EXPECT_EQ(f.room(kArea, 1)->exits[0].path(), "lane");
    // The path edit names the old id; it reaches the exit that came back.
    ASSERT_TRUE(edit_history_undo(history, f.mapper()).has_value());
    EXPECT_EQ(f.room(kArea, 1)->exits[0].path(), "north road");
}

TEST(CommandRun, AFailedCreationIsLoggedAndItsSlotStaysEmpty) {
    EditorFixture f({town()});
    EditHistory history;
    Recorded recorded = edit_history_record(history, f.mapper(), map_command_add_exit({kArea, 2}));
    // Hands in a failed answer directly instead of running the creation. The command id and slot
    // tie it to the recorded command, as they would for a real answer.
    edit_history_record_creation(history, f.mapper(),
                                 {created::Exit{.result = std::unexpected(std::string("offline")),
                                                .follow_up = std::nullopt,
                                                .command_id = *recorded.command_id,
                                                .slot = 0,
                                                .location = {kArea, 2}}});
    EXPECT_THAT(tarvex_ui::testing::take_log_lines(),
                Contains(HasSubstr("exit create failed: offline")));
    // No id came back, so the slot keeps its empty kind and the command stays in the history.
    EXPECT_EQ(history.undo.back().id_slots[0].kind, SlotKind::Empty);
    // The undo still counts as done, but its deletion names an empty slot and is skipped.
    ASSERT_TRUE(edit_history_undo(history, f.mapper()).has_value());
    EXPECT_EQ(f.room(kArea, 1)->exits.size(), 1U) << "the undo deleted nothing else";
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::commands::run_test
