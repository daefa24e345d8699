/*
 * Checks the functions that turn an edit of rooms, properties or shapes into an undoable command.
 * Each one reads a map snapshot and yields an optional command, empty where there is nothing to
 * change. The helper record puts that command through the edit history, which applies it to the
 * fixture's mapper, and the tests then read the map, undo, or look into the inverse operations
 * kept on the undo stack. A snapshot shows the map as it was when taken, so most steps fetch a new
 * one before building the next command.
 */
#include "windows/map_editor/commands/room_commands.hpp"

#include "windows/map_editor/commands/edit_history.hpp"
#include "windows/map_editor/editor_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::commands::room_test {
namespace {

using testing::area_record;
using testing::EditorFixture;
using testing::room_at;

const AreaId kArea = testing::area_id(1);

// Room 1 alone carries a tag, a color, a level and a property. Rooms 2 and 3 keep their defaults,
// so an undo that wrote one room's old values to another would show.
map::AreaWithDetails tagged_town() {
    std::vector<map::RoomWithDetails> rooms{room_at(1, 0, 0), room_at(2, 1, 0), room_at(3, 2, 0)};
    rooms[0].tags = {"SHOP"};
    rooms[0].color = "#ff0000";
    rooms[0].level = 4;
    rooms[0].properties = {{"owner", "Ada", false}};
    return area_record(kArea, "Town", std::move(rooms));
}

// ASSERT_TRUE needs a void function and, on failure, leaves only this helper. The calling test
// goes on, with nothing recorded.
void record(EditorFixture& f, EditHistory& history, std::optional<EditCommand> command) {
    ASSERT_TRUE(command.has_value());
    (void)edit_history_record(history, f.mapper(), std::move(*command));
}

TEST(RoomTagCommands, CompareTagsInTheirStoredFormTrimmedAndUpperCased) {
    EditorFixture f({tagged_town()});
    const auto snapshot = f.mapper().snapshot();
    struct Case {
        const char* tag;
        bool adds;
        bool removes;
    };
    // "  Shop " is trimmed and upper-cased to SHOP, which room 1 has, so only removing builds a
    // command. Blanks alone trim to nothing, and neither direction builds one.
    constexpr Case kCases[] = {{"shop", false, true},
                               {"  Shop ", false, true},
                               {"inn", true, false},
                               {"   ", false, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(map_command_add_room_tag(*snapshot, {kArea, 1}, c.tag).has_value(), c.adds);
        EXPECT_EQ(map_command_remove_room_tag(*snapshot, {kArea, 1}, c.tag).has_value(), c.removes);
    }
    EXPECT_FALSE(map_command_add_room_tag(*snapshot, {kArea, 9}, "inn")) << "no such room";

    EditHistory history;
    // The old snapshot still matches the map, because building the commands above applied none of
    // them.
    record(f, history, map_command_add_room_tag(*snapshot, {kArea, 1}, " inn "));
    EXPECT_EQ(f.room(kArea, 1)->tags(), (std::set<std::string>{"INN", "SHOP"}));
    ASSERT_TRUE(edit_history_undo(history, f.mapper()).has_value());
    EXPECT_EQ(f.room(kArea, 1)->tags(), (std::set<std::string>{"SHOP"}));
}

TEST(SelectedRoomsCommand, WritesTheFieldToEachSelectedRoomAndUndoRestoresEachOwnValue) {
    EditorFixture f({tagged_town()});
    // Rooms 1 and 2 exist in the town. Room 77 does not, and a label is not a room, so both must
    // be passed over without spoiling the edit.
    const std::vector<MapItem> selection{MapItem::room(1), MapItem::room(2), MapItem::room(77),
                                         MapItem::label(ObjectId{})};
    EditHistory history;
    // An empty string is a value here and clears the color. A field left out of the initializer
    // stays unset and is not written.
    record(f, history,
           map_command_set_selected_rooms(*f.mapper().snapshot(), kArea, selection,
                                          {.color = std::string()}));
    EXPECT_EQ(f.room(kArea, 1)->color(), "");
    ASSERT_TRUE(edit_history_undo(history, f.mapper()).has_value());
    EXPECT_EQ(f.room(kArea, 1)->color(), "#ff0000");
    // Room 2 had no color before the edit, so it must come back empty and not with room 1's red.
    EXPECT_EQ(f.room(kArea, 2)->color(), "");

    record(f, history,
           map_command_set_selected_rooms(*f.mapper().snapshot(), kArea, selection, {.level = 9}));
    // This reference points into the last undo entry, so it may be used only until the history
    // changes again.
    const auto& inverse = std::get<edit_op::UpdateRooms>(history.undo.back().inverse.at(0));
    ASSERT_EQ(inverse.rooms.size(), 2U) << "only the selected rooms the area has";
    // 4 is the level room 1 had before the command wrote 9.
    EXPECT_EQ(inverse.rooms[0].update.level, 4);
    EXPECT_FALSE(inverse.rooms[0].update.color.has_value()) << "undo touches only the level";
    EXPECT_FALSE(inverse.rooms[0].update.is_secret.has_value());
    EXPECT_FALSE(map_command_set_selected_rooms(*f.mapper().snapshot(), kArea,
                                                std::vector<MapItem>{MapItem::label(ObjectId{})},
                                                {.level = 1}))
        << "no room selected";
}

TEST(PropertyCommands, UndoRestoresTheOldValueOrRemovesANewProperty) {
    EditorFixture f({tagged_town()});
    EditHistory history;
    const map::RoomKey room{kArea, 1};
    // Three writes to one property, as if typed letter by letter, go into a single undo entry
    // whose inverse still holds the value from before the first.
    for (const char* value : {"B", "Bo", "Bob"}) {
        record(f, history,
               map_command_set_room_property(*f.mapper().snapshot(), room, "owner", value));
    }
    record(f, history, map_command_set_room_property(*f.mapper().snapshot(), room, "guard", "x"));
    EXPECT_EQ(history.undo.size(), 2U) << "edits of one property merge, of another do not";
    ASSERT_TRUE(edit_history_undo(history, f.mapper()).has_value());
    EXPECT_FALSE(model::room_property_get(*f.room(kArea, 1), "guard").has_value());
    // One undo goes from Bob straight back to Ada, without stopping at Bo or B.
    ASSERT_TRUE(edit_history_undo(history, f.mapper()).has_value());
    EXPECT_EQ(model::room_property_get(*f.room(kArea, 1), "owner"), "Ada");

    // The first undo took guard away again, so there is nothing left to delete.
    EXPECT_FALSE(map_command_delete_room_property(*f.mapper().snapshot(), room, "guard"));
    record(f, history, map_command_delete_room_property(*f.mapper().snapshot(), room, "owner"));
    ASSERT_TRUE(edit_history_undo(history, f.mapper()).has_value());
    EXPECT_EQ(model::room_property_get(*f.room(kArea, 1), "owner"), "Ada");

    // An empty property value is stored as such and differs from a missing property, which reads
    // back as no value.
    record(f, history, map_command_set_area_property(*f.mapper().snapshot(), kArea, "realm", ""));
    EXPECT_EQ(model::area_property_get(f.area(kArea), "realm"), "");
    EXPECT_TRUE(map_command_set_area_property(*f.mapper().snapshot(), kArea, "realm", ""))
        << "setting the value it has still builds a command";
    EXPECT_FALSE(map_command_delete_area_property(*f.mapper().snapshot(), kArea, "none"));
}

TEST(ShapeCommand, UndoGivesAShapeWithoutFillItsEmptyFillBack) {
    EditorFixture f({tagged_town()});
    map::Shape shape;
    shape.id.bytes[0] = 5;
    shape.width = 2;
    shape.height = 2;
    map::AreaWithDetails area = tagged_town();
    area.shapes = {shape};
    // Puts the town with the shape in place of the one the fixture was built with.
    f.put(area);
    EditHistory history;
    record(f, history,
           map_command_update_shape(*f.mapper().snapshot(), kArea, shape.id,
                                    field_code::kBackground, {.background_color = "#123456"}));
    EXPECT_EQ(f.area(kArea).shapes.at(0).background_color, "#123456");
    const auto& inverse = std::get<edit_op::UpdateShape>(history.undo.back().inverse.at(0));
    // An unset field in a patch means "leave alone". The inverse therefore has to carry an empty
    // string to take the new fill away, while the untouched stroke stays unset.
    EXPECT_EQ(inverse.patch.background_color, "");
    EXPECT_FALSE(inverse.patch.stroke_color.has_value());
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::commands::room_test
