/*
 * Deletes a selection of map items and checks that undo restores what was lost. A map snapshot and
 * an item list go into map_command_delete_selection, and the command it returns is recorded in an
 * EditHistory, which then drives undo and redo on the fixture's map. An undo hands back creations
 * that still have to be run and reported, so settle comes between the undo and the checks on the
 * map. The tests that record no command read its inverse operations and id slots directly.
 */
#include "windows/map_editor/commands/delete_selection.hpp"

#include "windows/map_editor/commands/edit_history.hpp"
#include "windows/map_editor/editor_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::commands::deletion_test {
namespace {

using tarvex_mapview::view::MapItem;
using testing::area_record;
using ::testing::Contains;
using testing::EditorFixture;
using testing::exit_record;
using ::testing::HasSubstr;
using testing::room_at;

const AreaId kArea = testing::area_id(1);
const AreaId kNeighbour = testing::area_id(2);

// Rooms A (1) and B (2) linked both ways, room C (3) leading to B, and in the neighbouring
// area room 1 leading to B as well. B is tagged, coloured and has properties.
std::vector<map::AreaWithDetails> linked_areas() {
    // Index and room number differ by one throughout: rooms[1] is room 2, "B".
    std::vector<map::RoomWithDetails> rooms{room_at(1, 0, 0, "A"), room_at(2, 1, 0, "B"),
                                            room_at(3, 1, 1, "C")};
    rooms[0].exits = {exit_record(1, map::Direction::East, kArea, 2, map::Direction::West)};
    rooms[1].exits = {exit_record(2, map::Direction::West, kArea, 1, map::Direction::East)};
    rooms[1].exits[0].color = "#abcdef";
    rooms[1].tags = {"SHOP"};
    rooms[1].color = "#112233";
    // The third value is the secret flag: "owner" is public and "key" is secret, so the undo can
    // be checked for restoring the flag as well as the text.
    rooms[1].properties = {{"owner", "Ada", false}, {"key", "under mat", true}};
    rooms[2].exits = {exit_record(3, map::Direction::North, kArea, 2, map::Direction::South)};
    // The path shows that C's exit survives the deletion of B with its other fields untouched,
    // losing just its destination.
    rooms[2].exits[0].path = "up the hill";
    std::vector<map::RoomWithDetails> neighbours{room_at(1, 5, 5, "N")};
    neighbours[0].exits = {exit_record(4, map::Direction::West, kArea, 2, map::Direction::East)};
    return {area_record(kArea, "Town", std::move(rooms)),
            area_record(kNeighbour, "Fields", std::move(neighbours))};
}

// Runs the creations of a run in order and reports each result to the history at once. A command
// that still waits for a creation cannot be undone, so a run with creations has to pass through
// here before the history is used further.
void settle(EditorFixture& f, EditHistory& history, commands::Run run) {
    for (Creation& creation : run.creations) {
        edit_history_record_creation(history, f.mapper(),
                                     run_creation(f.shared_mapper(), std::move(creation)));
    }
}

TEST(DeleteSelection, UndoBringsTheRoomsBackWithTheirExitsTagsAndTheLinksIntoThem) {
    EditorFixture f(linked_areas());
    // C and the neighbour's room are not selected, yet their exits into B are changed too. The
    // command is built from a snapshot taken while those links still exist, which is what lets the
    // inverse restore them.
    auto command = map_command_delete_selection(
        *f.mapper().snapshot(), kArea, std::vector<MapItem>{MapItem::room(1), MapItem::room(2)});
    ASSERT_TRUE(command.has_value());
    EditHistory history;
    (void)edit_history_record(history, f.mapper(), std::move(*command));
    EXPECT_EQ(f.room_numbers(kArea), (std::vector<std::int32_t>{3}));
    EXPECT_FALSE(f.room(kArea, 3)->exits.at(0).to_room_number.has_value())
        << "the deleted room's incoming link lost its destination";
    EXPECT_FALSE(f.room(kNeighbour, 1)->exits.at(0).to_room_number.has_value());

    // Undoing is not finished when this returns: the exits that went with the rooms are handed
    // back as creations for settle.
    std::optional<commands::Run> undone = edit_history_undo(history, f.mapper());
    ASSERT_TRUE(undone.has_value());
    settle(f, history, std::move(*undone));
    EXPECT_EQ(f.room_numbers(kArea), (std::vector<std::int32_t>{1, 2, 3}));
    const auto b = f.room(kArea, 2);
    EXPECT_EQ(b->title(), "B");
    EXPECT_EQ(b->color(), "#112233");
    EXPECT_EQ(b->tags(), (std::set<std::string>{"SHOP"})) << "tags come back too";
    EXPECT_EQ(model::room_property_get(*b, "owner"), "Ada");
    ASSERT_EQ(b->exits.size(), 1U);
    EXPECT_EQ(b->exits[0].to_room_number, 1);
    EXPECT_EQ(b->exits[0].color(), "#abcdef");
    // Both ends of this link were deleted, so it can be restored only after both rooms exist
    // again.
    EXPECT_EQ(f.room(kArea, 1)->exits.at(0).to_room_number, 2);
    EXPECT_EQ(f.room(kArea, 3)->exits.at(0).to_room_number, 2);
    EXPECT_EQ(f.room(kArea, 3)->exits.at(0).path(), "up the hill");
    EXPECT_EQ(f.room(kNeighbour, 1)->exits.at(0).to_room_number, 2) << "also from another area";
    const auto* key = model::find_property(b->properties(), "key");
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->is_secret) << "marked again in memory";

    // The redo follows settle, so it runs on fully restored rooms and must delete 1 and 2 again,
    // leaving 3.
    ASSERT_TRUE(edit_history_redo(history, f.mapper()).has_value());
    EXPECT_EQ(f.room_numbers(kArea), (std::vector<std::int32_t>{3}));
}

TEST(DeleteSelection, AnExitIntoAnUnsharedMapIsWarnedOfAndComesBackWithoutDestination) {
    EditorFixture f;
    std::vector<map::RoomWithDetails> rooms{room_at(1, 0, 0)};
    map::Exit unknown;
    unknown.id.bytes[0] = 9;
    // Such an exit is known to lead somewhere, but names neither area nor room, so there is
    // nothing from which an undo could rebuild the destination.
    unknown.to_unknown = true;
    unknown.to_area_token = "token";
    rooms[0].exits = {unknown};
    rooms[0].is_secret = true;
    map::AreaWithDetails area = area_record(kArea, "Town", std::move(rooms));
    // Edit rights without access to secrets; this is what makes the inverse leave the secret flag
    // of the room unset.
    area.area.access = map::AreaAccess{.can_edit = true};
    f.put(area);
    (void)tarvex_ui::testing::take_log_lines();
    // The warning is logged while the command is built, so it is checked without recording or
    // running anything.
    auto command = map_command_delete_selection(*f.mapper().snapshot(), kArea,
                                                std::vector<MapItem>{MapItem::room(1)});
    ASSERT_TRUE(command.has_value());
    EXPECT_THAT(tarvex_ui::testing::take_log_lines(),
                Contains(HasSubstr("map editor: deleting room 1 discards an exit to an unshared "
                                   "map; undo will recreate it without its destination")));
    // std::get throws on another kind of operation, so this also fixes the order: rooms come back
    // first, then the exits that need them.
    const auto& rooms_back = std::get<edit_op::CreateRooms>(command->inverse.at(0));
    EXPECT_FALSE(rooms_back.rooms[0].update.is_secret.has_value())
        << "shared without secrets: the room comes back public";
    const auto& exit_back = std::get<edit_op::CreateExit>(command->inverse.at(1));
    EXPECT_FALSE(exit_back.exit.to_area_id.has_value());
    EXPECT_FALSE(exit_back.exit.to_room_number.has_value());
}

TEST(DeleteSelection, LabelsAndShapesAloneTakeTheFirstSlotsAndMissingItemsBuildNothing) {
    EditorFixture f;
    map::AreaWithDetails area = area_record(kArea, "Town", {room_at(1, 0, 0)});
    map::Label label;
    label.id.bytes[0] = 1;
    map::Shape shape;
    shape.id.bytes[0] = 2;
    area.labels = {label};
    area.shapes = {shape};
    f.put(area);
    // With no room in the selection there is no room operation to put in front, and the two items
    // fill the id slots from the start.
    auto command = map_command_delete_selection(
        *f.mapper().snapshot(), kArea,
        std::vector<MapItem>{MapItem::shape(shape.id), MapItem::label(label.id)});
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->id_slots.size(), 2U);
    EXPECT_FALSE(std::holds_alternative<edit_op::CreateRooms>(command->inverse.at(0)));
    // Neither item is in the area, and the result is an empty optional, not a command that does
    // nothing.
    EXPECT_FALSE(map_command_delete_selection(
        *f.mapper().snapshot(), kArea,
        std::vector<MapItem>{MapItem::room(42), MapItem::label(ObjectId{})}));
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::commands::deletion_test
