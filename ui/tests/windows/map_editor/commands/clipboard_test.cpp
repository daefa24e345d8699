/*
 * Checks how a selection is copied out of an area and how it is pasted as an undoable command.
 * copy_selection turns the selected items into a clipboard; map_command_paste combines that
 * clipboard with a map snapshot, a target area and a placement, and returns the new room numbers
 * with a command. The tests mostly read the command's forward operations directly, and one records
 * it in an edit history to see it applied, undone and redone. Areas have to be put into the
 * fixture before the snapshot is taken, since numbers and exit destinations are settled from it.
 */
#include "windows/map_editor/commands/clipboard.hpp"

#include "windows/map_editor/commands/edit_history.hpp"
#include "windows/map_editor/editor_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::commands::clipboard_test {
namespace {

using testing::area_record;
using testing::EditorFixture;
using ::testing::ElementsAre;
using testing::exit_record;
using testing::room_at;

const AreaId kSource = testing::area_id(1);
const AreaId kTarget = testing::area_id(2);
const AreaId kElsewhere = testing::area_id(3);

// Puts each room at x equal to its number, so the rooms lie apart and a paste's shift can be read
// from x: room 1 pasted with dx 1 ends up at x 2.
std::vector<map::RoomWithDetails> rooms_numbered(std::vector<std::int32_t> numbers) {
    std::vector<map::RoomWithDetails> rooms;
    for (std::int32_t number : numbers) {
        rooms.push_back(room_at(number, static_cast<float>(number), 0, "Room"));
    }
    return rooms;
}

// Keeps the clipboard's own order, so comparing the result checks the order of the copied rooms
// too.
std::vector<std::int32_t> numbers_of(const MapClipboard& clipboard) {
    std::vector<std::int32_t> numbers;
    for (const RoomCopy& room : clipboard.rooms) {
        numbers.push_back(room.room_number);
    }
    return numbers;
}

TEST(CopySelection, CopiesRoomsInAscendingNumberWithTheirPropertiesSorted) {
    EditorFixture f;
    std::vector<map::RoomWithDetails> rooms = rooms_numbered({3, 7, 12});
    // The properties are given as b before a so that sorting shows, and the secret flag is on a,
    // so it has to move along with its property.
    rooms[0].properties = {{"b", "1", false}, {"a", "2", true}};
    rooms[0].tags = {"SHOP"};
    map::AreaWithDetails area = area_record(kSource, "Source", std::move(rooms));
    map::Label label;
    label.id.bytes[0] = 1;
    label.text = "Gate";
    label.is_secret = true;
    area.labels = {label};
    f.put(area);
    // The selection is out of order and names room 99, which the area does not have. The copy
    // drops that item without failing and holds 3, 7 and 12.
    const std::vector<MapItem> selection{MapItem::room(12), MapItem::room(3), MapItem::room(7),
                                         MapItem::label(label.id), MapItem::room(99)};
    const auto copied = copy_selection(f.area(kSource), selection, RoomCopying::Allowed);
    ASSERT_TRUE(copied.has_value());
    EXPECT_THAT(numbers_of(*copied), ElementsAre(3, 7, 12));
    EXPECT_EQ(copied->source_area, kSource);
    ASSERT_EQ(copied->rooms[0].properties.size(), 2U);
    EXPECT_EQ(copied->rooms[0].properties[0].name, "a");
    EXPECT_TRUE(copied->rooms[0].properties[0].is_secret) << "copies keep secret flags";
    ASSERT_EQ(copied->labels.size(), 1U);
    EXPECT_TRUE(copied->labels[0].is_secret);

    const auto refused = copy_selection(f.area(kSource), selection, RoomCopying::Refused);
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->rooms.empty()) << "the label is copied all the same";
    // With rooms refused, a selection of one room leaves nothing to copy, and the result is no
    // clipboard at all instead of an empty one.
    EXPECT_FALSE(copy_selection(f.area(kSource), std::vector<MapItem>{MapItem::room(3)},
                                RoomCopying::Refused));
}

// The copies' numbers by where they are pasted (the three cases of remapping).
TEST(Paste, TakesNewNumbersOnlyWhereACopysOwnNumberIsTaken) {
    // target_rooms are the numbers in use where the copies go; pasted lists the copies' new
    // numbers in the same order as copied.
    struct Case {
        const char* name;
        std::vector<std::int32_t> copied;
        std::vector<std::int32_t> target_rooms;
        bool same_area;
        std::vector<std::int32_t> pasted;
    };
    // A copy whose number is taken gets the next free one, and that one counts as taken for the
    // copies after it. In the second row 3 becomes 6 and 4 becomes 7; the target has no room 7,
    // but the copy of 4 now holds that number, so 7 becomes 8. In the first row all three numbers
    // are in use, and the copies follow on from 10.
    const Case kCases[] = {
        {"into its own area", {3, 4, 7}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true, {11, 12, 13}},
        {"elsewhere, two collide", {3, 4, 7}, {1, 2, 3, 4, 5}, false, {6, 7, 8}},
        {"a number an earlier copy took", {3, 6}, {1, 2, 3, 4, 5}, false, {6, 7}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EditorFixture f;
        // Rooms 3, 4, 6 and 7 cover the numbers copied in all the cases; a number missing here
        // would be left out of the clipboard.
        f.put(area_record(kSource, "Source", rooms_numbered({3, 4, 6, 7})));
        const AreaId target = c.same_area ? kSource : kTarget;
        if (!c.same_area) f.put(area_record(kTarget, "Target", rooms_numbered(c.target_rooms)));
        // Puts the source again under the same id, now with rooms 1 to 10, so that copying and
        // pasting both see the fuller area.
        if (c.same_area) f.put(area_record(kSource, "Source", rooms_numbered(c.target_rooms)));
        std::vector<MapItem> selection;
        for (std::int32_t number : c.copied) {
            selection.push_back(MapItem::room(number));
        }
        const auto copied = copy_selection(f.area(kSource), selection, RoomCopying::Allowed);
        ASSERT_TRUE(copied.has_value());
        const auto pasted = map_command_paste(*f.mapper().snapshot(), target, *copied,
                                              {.level = 0, .dx = 1, .dy = 1});
        ASSERT_TRUE(pasted.has_value());
        EXPECT_EQ(pasted->rooms, c.pasted);
    }
}

// Room 1 of the source leads to room 2 (copied), room 5 (not copied), room 1 of an area that
// is loaded and one that is not, and into an unshared map.
map::AreaWithDetails linked_source() {
    std::vector<map::RoomWithDetails> rooms = rooms_numbered({1, 2, 5});
    map::Exit to_copied = exit_record(1, map::Direction::East, kSource, 2, map::Direction::West);
    // The colour is not sent with the creation of the pasted exit. It shows up as a follow-up
    // change, as does the dashed style below.
    to_copied.color = "#ff0000";
    map::Exit to_left_out = exit_record(2, map::Direction::West, kSource, 5, map::Direction::East);
    map::Exit to_loaded =
        exit_record(3, map::Direction::North, kElsewhere, 1, map::Direction::South);
    to_loaded.style = map::ExitStyle::Dashed;
    map::Exit to_unloaded =
        exit_record(4, map::Direction::South, testing::area_id(9), 1, map::Direction::North);
    map::Exit to_unknown = exit_record(5, map::Direction::Up, kSource, 2, map::Direction::Down);
    // The exit still names room 2, which is copied, so the flag alone has to keep the paste from
    // linking it to that copy.
    to_unknown.to_unknown = true;
    rooms[0].exits = {to_copied, to_left_out, to_loaded, to_unloaded, to_unknown};
    rooms[0].is_secret = true;
    return area_record(kSource, "Source", std::move(rooms));
}

TEST(Paste, ExitsLeadToTheCopiesOrToLoadedMapsAndLoseOtherDestinations) {
    EditorFixture f;
    f.put(linked_source());
    f.put(area_record(kElsewhere, "Elsewhere", rooms_numbered({1})));
    f.put(area_record(kTarget, "Target", rooms_numbered({1, 2})));
    const auto copied =
        copy_selection(f.area(kSource), std::vector<MapItem>{MapItem::room(1), MapItem::room(2)},
                       RoomCopying::Allowed);
    ASSERT_TRUE(copied.has_value());
    const auto pasted =
        map_command_paste(*f.mapper().snapshot(), kTarget, *copied, {.level = 0, .dx = 0, .dy = 0});
    ASSERT_TRUE(pasted.has_value());
    // The target already has rooms 1 and 2, so the copy of room 1 becomes 3 and the copy of room 2
    // becomes 4. The expected exits below use these numbers.
    EXPECT_EQ(pasted->rooms, (std::vector<std::int32_t>{3, 4}));
    // The pointers lead into the command's forward list, so they hold only while pasted is neither
    // moved from nor changed.
    std::vector<const edit_op::CreateExit*> exits;
    for (const EditOp& op : pasted->command.forward) {
        if (const auto* exit = std::get_if<edit_op::CreateExit>(&op)) exits.push_back(exit);
    }
    ASSERT_EQ(exits.size(), 5U);
    struct Expected {
        std::optional<AreaId> area;
        std::optional<std::int32_t> room;
        bool follow_up;
    };
    const Expected kExpected[] = {
        {kTarget, 4, true},                  // to the copy of room 2, its colour after
        {std::nullopt, std::nullopt, false}, // room 5 was not copied
        {kElsewhere, 1, true},               // a loaded map, its dashed style after
        {std::nullopt, std::nullopt, false}, // a map not loaded
        {std::nullopt, std::nullopt, false}, // an unshared map
    };
    // The creations come in the order of the source room's exits, so row i describes exit i. An
    // exit that loses its destination is still created, with neither area nor room set. The exits
    // leave from room 3, the copy of room 1, and each has its own slot, where the id it is given
    // can be kept.
    for (std::size_t i = 0; i < exits.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(exits[i]->room_number, 3);
        EXPECT_EQ(exits[i]->exit.to_area_id, kExpected[i].area);
        EXPECT_EQ(exits[i]->exit.to_room_number, kExpected[i].room);
        EXPECT_EQ(exits[i]->follow_up.has_value(), kExpected[i].follow_up);
        EXPECT_EQ(exits[i]->slot, i);
    }
    // The rooms have to be created first, because the exits start from them; std::get throws if
    // another operation stands at the front.
    const auto& rooms = std::get<edit_op::CreateRooms>(pasted->command.forward.front());
    EXPECT_EQ(rooms.rooms[0].update.is_secret, true) << "an own map keeps the flag";
}

TEST(Paste, OnAMapSharedWithoutSecretsRowsArePastedPublic) {
    EditorFixture f;
    map::AreaWithDetails source = linked_source();
    source.rooms[0].properties = {{"hidden", "x", true}};
    f.put(source);
    map::AreaWithDetails target = area_record(kTarget, "Target");
    // Access is granted with editing alone, which makes the target a shared map whose secrets are
    // not open to this user.
    target.area.access = map::AreaAccess{.can_edit = true};
    f.put(target);
    const auto copied = copy_selection(f.area(kSource), std::vector<MapItem>{MapItem::room(1)},
                                       RoomCopying::Allowed);
    ASSERT_TRUE(copied.has_value());
    const auto pasted =
        map_command_paste(*f.mapper().snapshot(), kTarget, *copied, {.level = 0, .dx = 0, .dy = 0});
    ASSERT_TRUE(pasted.has_value());
    // The source has a secret room and a secret property. The flags have to be absent here, not
    // false: the rows are sent without any word on secrecy, and no later operation marks the
    // property.
    for (const EditOp& op : pasted->command.forward) {
        if (const auto* rooms = std::get_if<edit_op::CreateRooms>(&op)) {
            EXPECT_FALSE(rooms->rooms[0].update.is_secret.has_value());
        }
        if (const auto* exit = std::get_if<edit_op::CreateExit>(&op)) {
            EXPECT_FALSE(exit->exit.is_secret.has_value());
        }
        EXPECT_FALSE(std::holds_alternative<edit_op::SetSecretMarks>(op))
            << "no property is marked secret";
    }
}

TEST(Paste, UndoRemovesExactlyThePastedRoomsAndRedoBringsThemBackUnderTheSameNumbers) {
    EditorFixture f({area_record(kSource, "Source", rooms_numbered({1, 2}))});
    map::Label label;
    label.id.bytes[0] = 3;
    label.text = "Sign";
    label.level = 0;
    const auto copied =
        copy_selection(f.area(kSource), std::vector<MapItem>{MapItem::room(1), MapItem::room(2)},
                       RoomCopying::Allowed);
    ASSERT_TRUE(copied.has_value());
    // Level 5 differs from the rooms' own level 0, so a room that wrongly took the level shown
    // would stand out below.
    auto pasted =
        map_command_paste(*f.mapper().snapshot(), kSource, *copied, {.level = 5, .dx = 1, .dy = 1});
    ASSERT_TRUE(pasted.has_value());
    EXPECT_EQ(pasted->rooms, (std::vector<std::int32_t>{3, 4}));
    // Recording a command also runs it, so the pasted rooms are in the area right after the next
    // line.
    EditHistory history;
    (void)edit_history_record(history, f.mapper(), std::move(pasted->command));
    EXPECT_EQ(f.room_numbers(kSource), (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(f.room(kSource, 3)->x, 2) << "shifted by the offset";
    EXPECT_EQ(f.room(kSource, 3)->level, 0) << "rooms keep their level";
    ASSERT_TRUE(edit_history_undo(history, f.mapper()).has_value());
    EXPECT_EQ(f.room_numbers(kSource), (std::vector<std::int32_t>{1, 2}));
    // The numbers were fixed when the paste was built and stand in the command, so redo makes
    // rooms 3 and 4 again instead of choosing anew.
    ASSERT_TRUE(edit_history_redo(history, f.mapper()).has_value());
    EXPECT_EQ(f.room_numbers(kSource), (std::vector<std::int32_t>{1, 2, 3, 4}));
}

TEST(Paste, LabelsPastedIntoTheirOwnAreaGoToTheLevelShown) {
    EditorFixture f;
    map::AreaWithDetails source = area_record(kSource, "Source");
    map::Label label;
    label.id.bytes[0] = 3;
    label.level = 2;
    source.labels = {label};
    f.put(source);
    f.put(area_record(kTarget, "Target"));
    const auto copied = copy_selection(
        f.area(kSource), std::vector<MapItem>{MapItem::label(label.id)}, RoomCopying::Allowed);
    ASSERT_TRUE(copied.has_value());
    // Pastes the same clipboard with level 7 shown and returns the level the new label would get.
    // Only a label was copied, so its creation is the first operation of the command.
    const auto level_of = [&](const AreaId& target) {
        const auto pasted = map_command_paste(*f.mapper().snapshot(), target, *copied,
                                              {.level = 7, .dx = 0, .dy = 0});
        EXPECT_TRUE(pasted.has_value());
        EXPECT_TRUE(pasted->rooms.empty());
        return std::get<edit_op::CreateLabel>(pasted->command.forward.at(0)).label.level;
    };
    // Within its own area the label moves from level 2 to the level shown, 7. In another area it
    // keeps level 2, as the rooms pasted above keep theirs.
    EXPECT_EQ(level_of(kSource), 7);
    EXPECT_EQ(level_of(kTarget), 2);
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::commands::clipboard_test
