/*
 * Builds commands that delete or change an exit, and checks what undo brings back. The commands
 * are made from a snapshot of the fixture's map, mostly an area with one richly filled exit, and
 * applied by recording them in an EditHistory. Undoing a deletion yields a creation that must be
 * run and reported, while undoing a field change takes effect at once. Where a map is shared
 * without its secrets, the inverse must not claim to know the secret flag.
 */
#include "windows/map_editor/commands/exit_commands.hpp"

#include "windows/map_editor/commands/edit_history.hpp"
#include "windows/map_editor/editor_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::commands::exit_test {
namespace {

using testing::area_record;
using ::testing::Contains;
using testing::EditorFixture;
using testing::exit_record;
using ::testing::HasSubstr;
using testing::room_at;

const AreaId kArea = testing::area_id(1);
const AreaId kShared = testing::area_id(2);

// Takes the exit by value and turns it into the indexed form that exit_update_from_exit reads,
// leaving the case table unchanged.
model::IndexedExit indexed(map::Exit exit) { return model::normalize_exit(std::move(exit)); }

TEST(ExitUpdateFromExit, RestatesTheExitAndClearsTheDestinationOnlyWhenItHasNone) {
    struct Case {
        const char* name;
        map::Exit exit;
        // Unset means that the changes say nothing about clearing the destination; true asks for
        // it to be cleared.
        std::optional<bool> clear_to;
    };
    map::Exit nowhere;
    nowhere.weight = 2;
    // Copies the bare exit and adds a direction of arrival. That alone already counts as a
    // destination, so it must not be cleared.
    map::Exit returning = nowhere;
    returning.to_direction = map::Direction::West;
    // Copied from the bare exit, not from the one above, so the unknown destination is the one
    // reason not to clear here.
    map::Exit unknown = nowhere;
    unknown.to_unknown = true;
    const Case kCases[] = {
        {"no destination", nowhere, true},
        {"only a way back", returning, std::nullopt},
        {"into an unshared map", unknown, std::nullopt},
        {"to a room", exit_record(1, map::Direction::East, kArea, 2, map::Direction::West),
         std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const map::ExitChanges changes = exit_update_from_exit(indexed(c.exit));
        EXPECT_EQ(changes.clear_to, c.clear_to);
        EXPECT_EQ(changes.weight, c.exit.weight);
        EXPECT_FALSE(changes.is_secret.has_value()) << "never the secret flag";
        // Writing the empty text clears a field, so restating it removes a text set in the
        // meantime; an unset value would leave that text in place.
        EXPECT_EQ(changes.path, "") << "an absent text is restated as the empty one";
    }
}

// Own map: room 1 has a secret, coloured, dashed exit east to room 2.
map::AreaWithDetails coloured_exit_area(const AreaId& id, std::optional<map::AreaAccess> access) {
    std::vector<map::RoomWithDetails> rooms{room_at(1, 0, 0), room_at(2, 1, 0)};
    // The exit uses the same id as its area, so the link stays inside the map whichever id is
    // passed.
    map::Exit exit = exit_record(1, map::Direction::East, id, 2, map::Direction::West);
    exit.color = "#00ff00";
    exit.style = map::ExitStyle::Dashed;
    exit.command = "open gate";
    exit.is_secret = true;
    exit.weight = 3;
    rooms[0].exits = {exit};
    map::AreaWithDetails area = area_record(id, "Area", std::move(rooms));
    // No access record stands for the user's own map; one with just can_edit stands for a map
    // shared without its secrets.
    area.area.access = access;
    return area;
}

TEST(DeleteExit, UndoMakesTheExitAgainWithEveryFieldAndRedoDeletesTheNewOne) {
    EditorFixture f({coloured_exit_area(kArea, std::nullopt)});
    const map::RoomKey room{kArea, 1};
    // Kept by value, because the exit it is read from is gone after the command.
    const ObjectId exit = f.room(kArea, 1)->exits.at(0).id;
    auto command = map_command_delete_exit(*f.mapper().snapshot(), room, exit);
    ASSERT_TRUE(command.has_value());
    EditHistory history;
    (void)edit_history_record(history, f.mapper(), std::move(*command));
    EXPECT_TRUE(f.room(kArea, 1)->exits.empty());
    // The second round matters most: the command must then follow an exit made by an undo, not the
    // one it was built from.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::optional<commands::Run> undone = edit_history_undo(history, f.mapper());
        ASSERT_TRUE(undone.has_value());
        // The exit is not on the map yet; it appears when this one creation is run, and its result
        // gives the history the new id.
        ASSERT_EQ(undone->creations.size(), 1U);
        edit_history_record_creation(history, f.mapper(),
                                     run_creation(f.shared_mapper(), undone->creations[0]));
        ASSERT_EQ(f.room(kArea, 1)->exits.size(), 1U);
        const model::IndexedExit& back = f.room(kArea, 1)->exits[0];
        EXPECT_EQ(back.color(), "#00ff00");
        EXPECT_EQ(back.style(), map::ExitStyle::Dashed);
        EXPECT_EQ(back.command(), "open gate");
        EXPECT_EQ(back.weight, 3);
        EXPECT_EQ(back.to_room_number, 2);
        EXPECT_TRUE(back.is_secret) << "an own map keeps its secret flags";
        // The original id no longer exists. Round 0 deletes the exit made by its own undo, and
        // round 1 the one made after that.
        ASSERT_TRUE(edit_history_redo(history, f.mapper()).has_value());
        EXPECT_TRUE(f.room(kArea, 1)->exits.empty()) << "redo deletes the exit undo made";
    }
}

TEST(DeleteExit, OnAMapSharedWithoutSecretsTheRecreatedExitIsNotSecret) {
    EditorFixture f;
    f.put(coloured_exit_area(kShared, map::AreaAccess{.can_edit = true}));
    const ObjectId exit = f.room(kShared, 1)->exits.at(0).id;
    auto command = map_command_delete_exit(*f.mapper().snapshot(), {kShared, 1}, exit);
    ASSERT_TRUE(command.has_value());
    // Reads the inverse without applying the command, as the request itself shows what would be
    // sent.
    const auto& create = std::get<edit_op::CreateExit>(command->inverse.at(0));
    EXPECT_FALSE(create.exit.is_secret.has_value());
    // Creating the exit does not cover the colour, so a second change has to follow once the exit
    // exists.
    ASSERT_TRUE(create.follow_up.has_value());
    EXPECT_EQ(create.follow_up->color, "#00ff00") << "the colour comes with the follow-up";
    // The slot remembers the id of the deleted exit, so that the id of the recreated one can take
    // its place.
    EXPECT_EQ(command->id_slots.at(0), (IdSlot{SlotKind::Exit, exit}));
}

TEST(DeleteExit, RefusesAnExitIntoAnUnsharedMapAndBuildsNothingForAMissingOne) {
    EditorFixture f;
    map::AreaWithDetails area = coloured_exit_area(kShared, map::AreaAccess{.can_edit = true});
    area.rooms[0].exits[0].to_unknown = true;
    // exit_record filled in an area; it is removed so that the exit looks like one whose
    // destination cannot be seen.
    area.rooms[0].exits[0].to_area_id.reset();
    f.put(area);
    const ObjectId exit = f.room(kShared, 1)->exits.at(0).id;
    (void)tarvex_ui::testing::take_log_lines();
    // Stricter than deleting a room with such an exit, which logs a warning and goes on: here no
    // command is built at all.
    EXPECT_FALSE(map_command_delete_exit(*f.mapper().snapshot(), {kShared, 1}, exit));
    EXPECT_THAT(tarvex_ui::testing::take_log_lines(),
                Contains(HasSubstr("map editor: refusing to delete exit " +
                                   tarvex_platform::uuid::format_uuid(exit) +
                                   " — its destination is an unshared map and could not be "
                                   "restored on undo")));
    // Room 2 exists but does not have this exit, and the area in the next check is not in the
    // fixture. Both give an empty optional.
    EXPECT_FALSE(map_command_delete_exit(*f.mapper().snapshot(), {kShared, 2}, exit));
    EXPECT_FALSE(map_command_delete_exit(*f.mapper().snapshot(), {kArea, 1}, exit));
}

TEST(UpdateExit, EmptyingAPathCommandOrColourClearsItAndUndoBringsItBack) {
    EditorFixture f({coloured_exit_area(kArea, std::nullopt)});
    const map::RoomKey room{kArea, 1};
    const ObjectId exit = f.room(kArea, 1)->exits.at(0).id;
    EditHistory history;
    // Pairs the member to empty with the field code the history compares. The codes differ, so the
    // two edits stay separate steps.
    const std::pair<std::optional<std::string> map::ExitChanges::*, std::uint8_t> kEdits[] = {
        {&map::ExitChanges::command, field_code::kExitCommand},
        {&map::ExitChanges::color, field_code::kColor}};
    for (const auto& [field, code] : kEdits) {
        // The callback fills in the changes to send. It also gets the current exit, which is not
        // needed for emptying a field.
        auto emptied = map_command_update_exit(
            *f.mapper().snapshot(), room, exit, code,
            [field](map::ExitChanges& changes, const model::IndexedExit&) { changes.*field = ""; });
        ASSERT_TRUE(emptied.has_value());
        (void)edit_history_record(history, f.mapper(), std::move(*emptied));
    }
    const model::IndexedExit& cleared = f.room(kArea, 1)->exits.at(0);
    // The empty text sent above arrives as an absent value, not as an empty one.
    EXPECT_FALSE(cleared.command().has_value());
    EXPECT_FALSE(cleared.color().has_value());
    EXPECT_EQ(cleared.draw_color(), model::kDefaultExitColor) << "drawn in the default colour";
    EXPECT_EQ(history.undo.size(), 2U);
    // The colour was emptied last, so it comes back first, then the command.
    ASSERT_TRUE(edit_history_undo(history, f.mapper()).has_value());
    ASSERT_TRUE(edit_history_undo(history, f.mapper()).has_value());
    EXPECT_EQ(f.room(kArea, 1)->exits.at(0).command(), "open gate");
    EXPECT_EQ(f.room(kArea, 1)->exits.at(0).color(), "#00ff00");
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::commands::exit_test
