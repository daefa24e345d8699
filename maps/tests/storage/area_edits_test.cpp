/*
 * Checks the edits made to an area's rooms, properties, exits, labels and shapes. Room, property
 * and exit edits change the caller's objects in place, while label and shape updates return a
 * merged copy. The update structs are filled by member name, and a member left out means that the
 * stored value stays, which most of these tests rely on.
 */
#include "storage/area_edits.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace tarvex_maps::storage {

namespace cloud_api = tarvex_cloud::cloud_api;
namespace map = tarvex_cloud::map;
namespace {

using namespace std::chrono;

map::AreaId edited_area_id(std::uint8_t last) {
    map::AreaId id;
    // Only the last byte is set, so the id prints as zeros with a final 1 or 2, which the text of
    // the missing room error below depends on.
    id.bytes[15] = last;
    return id;
}

const map::AreaId kEditedArea = edited_area_id(1);
const map::AreaId kOtherArea = edited_area_id(2);
// The edits are handed their time, so a fixed one lets created_at be compared exactly.
const map::UtcTime kNow = sys_days{2024y / 5 / 1} + 12h;

map::RoomWithDetails room_numbered(std::int32_t number, std::string title = "") {
    map::RoomWithDetails room;
    room.room_number = number;
    room.title = std::move(title);
    return room;
}

map::Exit exit_to(std::optional<map::AreaId> area, std::int32_t room) {
    map::Exit exit;
    exit.to_area_id = area;
    exit.to_room_number = room;
    // Every exit gets a direction, so clearing a target can be seen to empty it along with the
    // area and the room.
    exit.to_direction = map::Direction::South;
    return exit;
}

TEST(AreaEdits, UpsertAppendsANewRoomOrChangesOnlyWhatIsGiven) {
    std::vector<map::RoomWithDetails> rooms = {room_numbered(1)};
    // The external id has a change type of its own because leaving it out has to mean keep, so
    // removing it needs an explicit Clear.
    const map::Room created = upsert_room_in_details(
        rooms, kEditedArea, 5,
        {.title = "Hall", .x = 2.5F, .external_id = {map::ExternalIdChange::Set{"g-5"}}}, kNow);
    ASSERT_EQ(rooms.size(), 2U);
    EXPECT_EQ(rooms[1].room_number, 5);
    EXPECT_EQ(rooms[1].title, "Hall");
    EXPECT_EQ(rooms[1].x, 2.5F);
    EXPECT_EQ(rooms[1].description, "");
    EXPECT_EQ(rooms[1].level, 0);
    EXPECT_TRUE(rooms[1].exits.empty());
    EXPECT_EQ(created.area_id, kEditedArea);
    EXPECT_EQ(created.room_number, 5);
    EXPECT_EQ(created.title, "Hall");
    EXPECT_EQ(created.external_id, "g-5");
    EXPECT_EQ(created.created_at, kNow);

    const map::Room renamed =
        upsert_room_in_details(rooms, kEditedArea, 5, {.title = "Great hall"}, kNow + 1s);
    EXPECT_EQ(rooms[1].title, "Great hall");
    EXPECT_EQ(rooms[1].x, 2.5F);
    EXPECT_EQ(rooms[1].external_id, "g-5") << "an update that says keep keeps the external id";
    // The returned record carries the time passed to this call, for an update just as for a new
    // room.
    EXPECT_EQ(renamed.created_at, kNow + 1s);

    EXPECT_FALSE(upsert_room_in_details(rooms, kEditedArea, 5,
                                        {.external_id = {map::ExternalIdChange::Clear{}}}, kNow)
                     .external_id.has_value());
    EXPECT_FALSE(rooms[1].external_id.has_value());
}

TEST(AreaEdits, ARepeatedNumberIsUpsertedOnceButDeletedEverywhere) {
    std::vector<map::RoomWithDetails> rooms = {room_numbered(7, "first"), room_numbered(3),
                                               room_numbered(7, "second")};
    // The first room with the number takes the change. The second keeps its title, and no third 7
    // is appended.
    EXPECT_EQ(upsert_room_in_details(rooms, kEditedArea, 7, {.title = "changed"}, kNow).title,
              "changed");
    EXPECT_EQ(rooms[0].title, "changed");
    EXPECT_EQ(rooms[2].title, "second");
    // Deleting takes every room with the number, so of 7, 3 and 7 only 3 is left.
    delete_room_in_details(rooms, kEditedArea, 7);
    ASSERT_EQ(rooms.size(), 1U);
    EXPECT_EQ(rooms[0].room_number, 3);
}

TEST(AreaEdits, DeletingARoomClearsOnlyTheExitsThatLedToIt) {
    std::vector<map::RoomWithDetails> rooms = {room_numbered(1), room_numbered(3)};
    // Only the first exit names both this area and room 3. The second names no area and is kept,
    // so a missing area is not taken to mean the room's own.
    rooms[0].exits = {exit_to(kEditedArea, 3), exit_to(std::nullopt, 3), exit_to(kOtherArea, 3),
                      exit_to(kEditedArea, 4)};
    delete_room_in_details(rooms, kEditedArea, 3);
    ASSERT_EQ(rooms.size(), 1U);
    const std::vector<map::Exit>& exits = rooms[0].exits;
    // The exit itself stays in the list and loses area, room and direction together.
    EXPECT_FALSE(exits[0].to_area_id || exits[0].to_room_number || exits[0].to_direction);
    EXPECT_EQ(exits[1].to_room_number, 3);
    EXPECT_EQ(exits[2].to_area_id, kOtherArea);
    EXPECT_EQ(exits[3].to_room_number, 4);

    // Exits are cleared even when no room carried the number.
    rooms[0].exits = {exit_to(kEditedArea, 9)};
    delete_room_in_details(rooms, kEditedArea, 9);
    EXPECT_FALSE(rooms[0].exits[0].to_room_number.has_value());
}

TEST(AreaEdits, SettingAPropertyKeepsItsSecrecy) {
    std::vector<map::Property> properties = {{"a", "1", true}, {"a", "2", false}};
    // Two entries share the name "a", and only the first is changed, keeping its secret flag.
    // Names are case sensitive, so "A" is appended as a third entry, not secret.
    set_property_in_list(properties, "a", "changed");
    set_property_in_list(properties, "A", "new");
    ASSERT_EQ(properties.size(), 3U);
    EXPECT_EQ(properties[0], (map::Property{"a", "changed", true}));
    EXPECT_EQ(properties[1].value, "2");
    EXPECT_EQ(properties[2], (map::Property{"A", "new", false}));
}

TEST(AreaEdits, ANewExitTakesItsDefaultsAndAFreshId) {
    std::vector<map::RoomWithDetails> rooms = {room_numbered(1)};
    // A missing room is an error that names the room and the area, and the rooms are left as they
    // were.
    auto missing = create_exit_in_details(rooms, {kEditedArea, 2}, {});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(cloud_api::cloud_error_text(missing.error()),
              "Room 2 not found in area 00000000-0000-0000-0000-000000000001");
    EXPECT_TRUE(rooms[0].exits.empty());

    auto created = create_exit_in_details(rooms, {kEditedArea, 1},
                                          {.from_direction = map::Direction::Up,
                                           .to_room_number = 4,
                                           .is_locked = true,
                                           .weight = 3});
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->path, "");
    EXPECT_EQ(created->command, "");
    EXPECT_EQ(created->style, map::ExitStyle::Normal);
    EXPECT_FALSE(created->is_secret);
    EXPECT_EQ(created->color, "");
    EXPECT_FALSE(created->to_unknown);
    EXPECT_FALSE(created->to_area_token.has_value());
    EXPECT_TRUE(created->is_locked);
    EXPECT_EQ(created->weight, 3.0F);
    // In the printed form, 8 digits, a hyphen, 4 digits and another hyphen come before position
    // 14, the version digit; 4 marks a random id.
    EXPECT_EQ(tarvex_platform::uuid::format_uuid(created->id)[14], '4');
    ASSERT_EQ(rooms[0].exits.size(), 1U);
    EXPECT_EQ(rooms[0].exits[0], *created);
    auto second = create_exit_in_details(rooms, {kEditedArea, 1},
                                         {.path = "p", .style = map::ExitStyle::Stub});
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(second->id, created->id);
    EXPECT_EQ(second->path, "p");
    EXPECT_EQ(second->style, map::ExitStyle::Stub);
}

TEST(AreaEdits, ExitChangesReplaceWhatTheyGiveAndClearingWins) {
    map::Exit exit = exit_to(kEditedArea, 3);
    exit.to_area_token = "tok";
    exit.to_unknown = true;
    const map::Exit before = exit;
    // When a target and clear_to are given together the clearing wins, so room 8 is not stored.
    apply_exit_changes(exit, {.to_room_number = 8, .clear_to = true});
    EXPECT_FALSE(exit.to_area_id || exit.to_room_number || exit.to_direction);
    apply_exit_changes(exit, {.to_area_id = kOtherArea,
                              .to_room_number = 8,
                              .command = "climb",
                              .color = "red",
                              .is_secret = true,
                              .clear_to = false});
    EXPECT_EQ(exit.to_area_id, kOtherArea);
    EXPECT_EQ(exit.to_room_number, 8);
    // The direction was emptied by the clearing above and is not given here, so setting a new area
    // and room does not bring it back.
    EXPECT_FALSE(exit.to_direction.has_value());
    EXPECT_EQ(exit.command, "climb");
    EXPECT_EQ(exit.color, "red");
    EXPECT_TRUE(exit.is_secret);
    EXPECT_EQ(exit.id, before.id);
    // The token and the unknown flag are not part of what clear_to empties, so both outlast the
    // two changes.
    EXPECT_EQ(exit.to_area_token, "tok");
    EXPECT_TRUE(exit.to_unknown);
    EXPECT_EQ(exit.path, before.path);
}

TEST(AreaEdits, LabelAndShapeUpdatesKeepWhatTheyDoNotGive) {
    map::Label label;
    label.id = edited_area_id(5);
    label.x = 4;
    label.text = "old";
    const map::Label merged = merge_label_update({.text = "new"}, label);
    // Comparing the whole label also catches a merge that would lose the id, the position or any
    // other field.
    map::Label expected = label;
    expected.text = "new";
    EXPECT_EQ(merged, expected);

    map::Shape shape;
    shape.background_color = "red";
    const map::Shape kept = merge_shape_update({.width = 9}, shape);
    EXPECT_EQ(kept.background_color, "red");
    // A colour that neither the update nor the shape has stays absent and does not turn into an
    // empty text.
    EXPECT_FALSE(kept.stroke_color.has_value());
    EXPECT_EQ(kept.width, 9.0F);
    EXPECT_EQ(merge_shape_update({.stroke_color = "blue"}, shape).stroke_color, "blue");
}

} // namespace
} // namespace tarvex_maps::storage
