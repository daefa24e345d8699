/*
 * Records edits, undoes and redoes them, and checks how the undo and redo lists change on the way.
 * One group of tests sends real commands through a fixture map and reads the map back; the other
 * calls the start and finish halves itself and invents the outcomes, with no map. Both work on an
 * EditHistory whose undo list has the oldest entry in front and the newest at the back. Commands
 * that make objects stay pending until the result is reported under their command id and slot.
 */
#include "windows/map_editor/commands/edit_history.hpp"

#include "windows/map_editor/commands/canvas_commands.hpp"
#include "windows/map_editor/commands/delete_selection.hpp"
#include "windows/map_editor/commands/room_commands.hpp"
#include "windows/map_editor/editor_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::commands::history_test {
namespace {

using testing::area_record;
using testing::EditorFixture;
using testing::room_at;
namespace element = tarvex_toolkit::element;

const AreaId kArea = testing::area_id(1);

// A local map with rooms 1 and 2.
struct HistoryFixture : EditorFixture {
    HistoryFixture()
        : EditorFixture(
              {area_record(kArea, "Town", {room_at(1, 0, 0, "Gate"), room_at(2, 1, 0)})}) {}

    // Like the builders below, it reads a new snapshot per call, so the old value in the command
    // is the one on the map at that moment. A command therefore has to be recorded before the next
    // one is built.
    std::optional<EditCommand> title(RoomNumber room, std::string text) {
        return map_command_update_room(*mapper().snapshot(), {kArea, room}, field_code::kTitle,
                                       {.title = std::move(text)});
    }
    // Shares its field code with y_of and sets just its own coordinate, so x and y of one room
    // count as one field for merging.
    std::optional<EditCommand> x_of(RoomNumber room, float x) {
        return map_command_update_room(*mapper().snapshot(), {kArea, room}, field_code::kPosition,
                                       {.x = x});
    }
    std::optional<EditCommand> y_of(RoomNumber room, float y) {
        return map_command_update_room(*mapper().snapshot(), {kArea, room}, field_code::kPosition,
                                       {.y = y});
    }
    std::optional<EditCommand> description(RoomNumber room, std::string text) {
        return map_command_update_room(*mapper().snapshot(), {kArea, room},
                                       field_code::kDescription, {.description = std::move(text)});
    }
    // Works on room 1 whatever the name, so two calls with different names differ in the property
    // alone.
    std::optional<EditCommand> property(std::string name, std::string value) {
        return map_command_set_room_property(*mapper().snapshot(), {kArea, 1}, std::move(name),
                                             std::move(value));
    }
    // Moves room 1 by one in x. The room starts at x 0, so after n nudges it stands at x n.
    std::optional<EditCommand> nudge() {
        const std::vector<MapItem> room{MapItem::room(1)};
        return map_command_move_selection(*mapper().snapshot(), kArea, room, {1, 0});
    }
    // Drops the run it gets back, so it suits commands that leave no creation to answer. A failed
    // assertion ends this helper, not the test that called it.
    void record(std::optional<EditCommand> command) {
        ASSERT_TRUE(command.has_value());
        const Recorded recorded = edit_history_record(history, mapper(), std::move(*command));
        EXPECT_TRUE(recorded.command_id.has_value());
    }

    EditHistory history;
};

TEST(EditHistory, OnlySuccessiveEditsOfOneFieldOfOneObjectMergeIntoOneStep) {
    struct Case {
        const char* name;
        // Runs on a history that is still empty; steps is the length of the undo list afterwards.
        std::function<void(HistoryFixture&)> edits;
        std::size_t steps;
    };
    const Case kCases[] = {
        {"three letters typed into a title",
         [](HistoryFixture& f) {
             // Same room, same field, nothing in between: the second and third edits fold into the
             // first entry.
             f.record(f.title(1, "G"));
             f.record(f.title(1, "Ga"));
             f.record(f.title(1, "Gar"));
         },
         1},
        {"title, description, title",
         [](HistoryFixture& f) {
             // The third edit has the same field as the first, but the description lies between
             // them. Merging looks at the latest entry alone, so three steps remain.
             f.record(f.title(1, "A"));
             f.record(f.description(1, "B"));
             f.record(f.title(1, "C"));
         },
         3},
        {"x then y of one room",
         [](HistoryFixture& f) {
             f.record(f.x_of(1, 5));
             f.record(f.y_of(1, 6));
         },
         1},
        {"x of two rooms",
         [](HistoryFixture& f) {
             // The field is the same, but the target room differs, which is enough to keep the
             // steps apart.
             f.record(f.x_of(1, 5));
             f.record(f.x_of(2, 6));
         },
         2},
        {"two properties",
         [](HistoryFixture& f) {
             // Room and kind of edit agree here, so the property name has to count in the
             // comparison.
             f.record(f.property("shop", "yes"));
             f.record(f.property("inn", "no"));
         },
         2},
        {"canvas moves never merge",
         [](HistoryFixture& f) {
             // The same room is moved twice in a row and still gives two steps, which the test of
             // the list limit relies on to fill the list.
             f.record(f.nudge());
             f.record(f.nudge());
         },
         2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new map and history per case, so an entry left by one case can neither be counted nor
        // merged into by the next.
        HistoryFixture f;
        c.edits(f);
        EXPECT_EQ(f.history.undo.size(), c.steps);
    }
}

TEST(EditHistory, AMergedStepUndoesToTheFirstValueAndRedoesTheLast) {
    HistoryFixture f;
    f.record(f.title(1, "G"));
    f.record(f.title(1, "Ga"));
    f.record(f.title(1, "Gar"));
    // One undo goes from "Gar" straight to "Gate", past "Ga" and "G": the merged entry keeps the
    // inverse of its first edit and the forward value of its last.
    ASSERT_TRUE(edit_history_undo(f.history, f.mapper()).has_value());
    EXPECT_EQ(f.room(kArea, 1)->title(), "Gate");
    ASSERT_TRUE(edit_history_redo(f.history, f.mapper()).has_value());
    EXPECT_EQ(f.room(kArea, 1)->title(), "Gar");
}

TEST(EditHistory, TheHundredAndFirstCommandDropsTheOldest) {
    HistoryFixture f;
    for (int i = 1; i <= 101; ++i) {
        f.record(f.nudge());
    }
    EXPECT_EQ(f.history.undo.size(), kUndoLimit);
    // Dropping the oldest entry does not take its effect off the map: all 101 moves still count.
    EXPECT_EQ(f.room(kArea, 1)->x, 101);
    // Undoing the 100 entries that are left takes x from 101 to 1, and the next undo finds the
    // list empty.
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(edit_history_undo(f.history, f.mapper()).has_value()) << i;
    }
    EXPECT_FALSE(edit_history_undo(f.history, f.mapper()).has_value());
    EXPECT_EQ(f.room(kArea, 1)->x, 1) << "the first move fell off the list";
}

TEST(EditHistory, ANewCommandEmptiesRedoAndIdsKeepRisingAfterAClear) {
    HistoryFixture f;
    f.record(f.nudge());
    f.record(f.nudge());
    ASSERT_TRUE(edit_history_undo(f.history, f.mapper()).has_value());
    EXPECT_TRUE(edit_history_can_redo(f.history));
    // The command concerns another room and another field than the undone move, and the redo list
    // is emptied all the same.
    f.record(f.title(2, "Road"));
    EXPECT_FALSE(edit_history_can_redo(f.history));
    EXPECT_FALSE(edit_history_redo(f.history, f.mapper()).has_value());
    // Copied before the clear, which removes the entry it is read from.
    const std::uint64_t newest = f.history.undo.back().command_id;
    edit_history_clear(f.history);
    EXPECT_FALSE(edit_history_can_undo(f.history));
    f.record(f.nudge());
    // Results of creations are matched by command id. If numbering began again after a clear, a
    // late answer to a cleared command could be taken for one to a newer command.
    EXPECT_GT(f.history.undo.back().command_id, newest);
}

TEST(EditHistory, ACommandWaitingForItsCreationIsNeitherUndoneNorMergedInto) {
    HistoryFixture f;
    // Recording the command just hands out the creation; as it is not run here, the label does not
    // exist and the command stays pending.
    const Recorded recorded = edit_history_record(
        f.history, f.mapper(), map_command_add_label(kArea, 0, element::Rectangle{0, 0, 2, 1}));
    ASSERT_EQ(recorded.run.creations.size(), 1U);
    EXPECT_EQ(f.history.undo.back().pending_creations, 1U);
    // The pending entry is in the list but blocks it; asking and trying must agree on that.
    EXPECT_FALSE(edit_history_can_undo(f.history));
    EXPECT_FALSE(edit_history_undo(f.history, f.mapper()).has_value());
    // A failed creation answers too: the command may be undone then, and its undo does nothing.
    edit_history_record_creation(f.history, f.mapper(),
                                 {created::Label{.result = std::unexpected(std::string("refused")),
                                                 .command_id = *recorded.command_id,
                                                 .slot = 0}});
    EXPECT_THAT(tarvex_ui::testing::take_log_lines(),
                ::testing::Contains(::testing::HasSubstr("label create failed: refused")));
    EXPECT_TRUE(edit_history_can_undo(f.history));
    // The label was never made, so this undo succeeds with nothing to delete.
    EXPECT_TRUE(edit_history_undo(f.history, f.mapper()).has_value());
    EXPECT_TRUE(f.area(kArea).labels.empty());
}

// A label made, deleted, and its deletion undone comes back under a new id; the command that
// made it still names the old one, and must undo the label brought back. Also when the
// deletion leaves the redo list before the label is back.
TEST(EditHistory, AnObjectBroughtBackUnderANewIdIsUndoneByTheCommandThatMadeIt) {
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "the deletion dropped first" : "the deletion held");
        HistoryFixture f;
        // Runs the creations and reports them at once. It is called separately from record and
        // undo so that the test can choose what happens in between.
        const auto answer = [&](commands::Run run) {
            for (Creation& creation : run.creations) {
                edit_history_record_creation(f.history, f.mapper(),
                                             run_creation(f.shared_mapper(), std::move(creation)));
            }
        };
        answer(edit_history_record(f.history, f.mapper(),
                                   map_command_add_label(kArea, 0, element::Rectangle{0, 0, 2, 1}))
                   .run);
        ASSERT_EQ(f.area(kArea).labels.size(), 1U);
        // The id the first command knows the label by. It is no longer on the map after the
        // deletion, and the restored label gets another.
        const ObjectId made = f.area(kArea).labels.front().id;
        const std::vector<MapItem> label{MapItem::label(made)};
        auto deletion = map_command_delete_selection(*f.mapper().snapshot(), kArea, label);
        ASSERT_TRUE(deletion.has_value());
        answer(edit_history_record(f.history, f.mapper(), std::move(*deletion)).run);
        ASSERT_TRUE(f.area(kArea).labels.empty());

        // The deletion is now on the redo list, but the label is not back yet: its creation waits
        // in restoring.
        auto restoring = edit_history_undo(f.history, f.mapper());
        ASSERT_TRUE(restoring.has_value());
        // Recording a new command empties the redo list and with it the deletion, before the
        // answer to its creation arrives. The new id must reach the older command all the same.
        if (dropped) f.record(f.nudge());
        answer(std::move(*restoring));
        ASSERT_EQ(f.area(kArea).labels.size(), 1U);
        EXPECT_NE(f.area(kArea).labels.front().id, made);

        // With the deletion held, this undoes just the command that added the label; with it
        // dropped, the nudge comes first. Either way the last undo must find the label under its
        // new id.
        while (edit_history_can_undo(f.history)) {
            ASSERT_TRUE(edit_history_undo(f.history, f.mapper()).has_value());
        }
        EXPECT_TRUE(f.area(kArea).labels.empty()) << "the label brought back outlived its undo";
    }
}

// The history alone: a run is started and its outcome told, no map in between.
EditCommand makes_room(RoomNumber room) {
    return build_edit_command({edit_op::CreateRooms{.area = kArea, .rooms = {{room, {}}}}},
                              {edit_op::DeleteRoom{.area = kArea, .room_number = room}});
}
EditCommand writes_title(std::string text) {
    // The inverse list is empty, which is enough here because the tests that use it never undo the
    // title.
    EditCommand command = build_edit_command(
        {edit_op::UpdateRooms{.area = kArea, .rooms = {{1, {.title = std::move(text)}}}}}, {});
    // Set by hand because the command is not built by map_command_update_room. Two of these in a
    // row would name the same field of room 1.
    command.merge_key = MergeKey{
        .target = merge_target::Room{kArea, 1}, .field = field_code::kTitle, .text = std::nullopt};
    return command;
}
// Plays the part of the map: start and command id are copied from the order so that the history
// can match the answer to its entry. No creations are left pending, so an accepted command can be
// undone at once.
RunOutcome told(const RunOrder& order, bool refused) {
    RunOutcome outcome{
        .start = order.start, .command_id = order.command_id, .run = {}, .pending_creations = 0};
    if (refused) {
        // The taken number is fixed at 3, and the tests that refuse a run ask for room 3 to match
        // it.
        outcome.run.refused = tarvex_maps::mapper::CreatedRooms{
            .outcome = tarvex_maps::mapper::RoomsCreation::NumberTaken, .taken = 3};
    }
    return outcome;
}

TEST(EditHistoryRuns, ARunThatMayBeRefusedHoldsTheHistoryUntilItsAnswer) {
    EditHistory history;
    const RunOrder typed = edit_history_start_record(history, writes_title("a"));
    EXPECT_FALSE(history.awaited_run) << "a title write cannot be refused";
    edit_history_finish(history, told(typed, false));

    const RunOrder placed = edit_history_start_record(history, makes_room(3));
    EXPECT_EQ(history.awaited_run, placed.command_id);
    // The finished title entry cannot be undone either: one awaited run holds up the whole
    // history.
    EXPECT_FALSE(edit_history_can_undo(history));
    EXPECT_FALSE(edit_history_start_undo(history).has_value());
    // Typing meanwhile is kept.
    (void)edit_history_start_record(history, writes_title("ab"));
    // The entries are "a", the room and "ab". The room lies between the two title writes, so they
    // do not merge.
    EXPECT_EQ(history.undo.size(), 3U);

    edit_history_finish(history, told(placed, true));
    EXPECT_FALSE(history.awaited_run);
    // The refused entry is taken out by its id from the middle of the list, and the title written
    // after it stays.
    ASSERT_EQ(history.undo.size(), 2U);
    EXPECT_NE(history.undo.front().command_id, placed.command_id);
    EXPECT_NE(history.undo.back().command_id, placed.command_id);
}

TEST(EditHistoryRuns, ARefusedRecordOnAFullListDropsNothingOlder) {
    EditHistory history;
    // Room numbers start at 10, clear of rooms 3 and 4 used below. Each run is answered before the
    // next starts, since an awaited run would hold the history.
    for (std::size_t n = 0; n < kUndoLimit; ++n) {
        edit_history_finish(history, told(edit_history_start_record(
                                              history, makes_room(static_cast<RoomNumber>(n + 10))),
                                          false));
    }
    ASSERT_EQ(history.undo.size(), kUndoLimit);
    const std::uint64_t oldest = history.undo.front().command_id;
    const RunOrder refused = edit_history_start_record(history, makes_room(3));
    edit_history_finish(history, told(refused, true));
    // The oldest entry may be dropped only once the new command is known to have succeeded;
    // dropped at the start, it would be lost for a command that never took effect.
    EXPECT_EQ(history.undo.size(), kUndoLimit);
    EXPECT_EQ(history.undo.front().command_id, oldest);
    // Made, the newest pushes the oldest out.
    edit_history_finish(history, told(edit_history_start_record(history, makes_room(4)), false));
    EXPECT_EQ(history.undo.size(), kUndoLimit);
    EXPECT_NE(history.undo.front().command_id, oldest);
}

TEST(EditHistoryRuns, ARefusedUndoOrRedoPutsTheEntryBack) {
    EditHistory history;
    edit_history_finish(history, told(edit_history_start_record(history, makes_room(3)), false));
    // The undo deletes the room: it cannot be refused.
    const std::optional<RunOrder> undo = edit_history_start_undo(history);
    ASSERT_TRUE(undo.has_value());
    EXPECT_FALSE(history.awaited_run);
    edit_history_finish(history, told(*undo, false));
    // The redo makes it again; refused, it stays to be redone.
    const std::optional<RunOrder> redo = edit_history_start_redo(history);
    ASSERT_TRUE(redo.has_value());
    // The entry leaves the redo list as soon as the run starts, so a refusal has to put it back.
    EXPECT_EQ(history.redo.size(), 0U);
    edit_history_finish(history, told(*redo, true));
    // A refused redo changed nothing, so the entry must not turn up among the commands that can be
    // undone.
    EXPECT_TRUE(history.undo.empty());
    ASSERT_EQ(history.redo.size(), 1U);
    EXPECT_TRUE(edit_history_can_redo(history));
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::commands::history_test
