/*
 * Exercises the mapper's writes to rooms, exits, tags and properties. A test loads areas with put,
 * calls a write and checks two results: the area in the snapshot with its rev, and the number of
 * operations queued for storage. Loading queues nothing, so queued() counts the writes under test.
 * A write to an area that is not loaded can reach just the queue. A changed room or exit moves to
 * the end of its list, so positions shift between writes and many checks look at back().
 */
#include "mapper/mapper.hpp"
#include "mapper/mapper_harness.hpp"
#include "mapper/path_search.hpp"
#include "model/route_cell.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>

namespace tarvex_maps::mapper {

namespace map = tarvex_cloud::map;
namespace {

using map::Direction;
using tarvex_cloud::cloud_api::testing::await_now;
using testing::area_id;
using testing::area_of;
using testing::exit_id;
using testing::exit_to;
using testing::MapperHarness;
using testing::room;

using testing::kArea;
// Serves as the far end of links between areas, as an area left unloaded, and as one that the
// session tier did not create.
const map::AreaId kOther = area_id(2);

// Room n sits at index n - 1, so a test that changes rooms[1] prepares room 2. The rooms start
// without exits.
std::vector<map::RoomWithDetails> rooms_one_to_five() {
    std::vector<map::RoomWithDetails> rooms;
    for (int n = 1; n <= 5; ++n) {
        rooms.push_back(room(n, {}, "Room"));
    }
    return rooms;
}

TEST(MapperUpsertRoom, NewRoomRaisesTheHighestNumberAndAPatchChangesOnlyItsFields) {
    MapperHarness harness;
    std::vector<map::RoomWithDetails> rooms = rooms_one_to_five();
    rooms[1].description = "Desc";
    rooms[1].exits = {exit_to(1, Direction::North, kArea, 1)};
    rooms[1].tags = {"INN"};
    harness.put(area_of(kArea, rooms));
    // Read after the load, so that the later checks count only the writes made from here on.
    const std::int64_t rev = harness.area(kArea).rev;

    EXPECT_EQ(mapper_upsert_room(harness.mapper(), {kArea, 7}, {.title = "Seven"}),
              RoomWrite::Written);
    // The upsert leaves number 6 unused. The next created room takes the highest number plus one,
    // 8, and does not fill the gap.
    EXPECT_EQ(harness.area(kArea).highest_room_number, 7);
    auto created = mapper_create_room(harness.mapper(), kArea, {});
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->room_number, 8);

    mapper_upsert_room(harness.mapper(), {kArea, 2}, {.x = 4.5F});
    const model::IndexedRoom& moved = harness.room_of(kArea, 2);
    EXPECT_EQ(moved.x, 4.5F);
    // The search text is the title and the description joined by a carriage return and line feed;
    // a patch that sets only x must leave both as they were.
    EXPECT_EQ(model::room_search_text(moved), "Room\r\nDesc");
    EXPECT_EQ(moved.exits.size(), 1U);
    EXPECT_EQ(moved.tags(), std::set<std::string>{"INN"});
    // The patched room was moved to the end, so the last entry is room 2 although room 8 was added
    // later.
    EXPECT_EQ(harness.area(kArea).rooms.back()->room_number, 2);

    mapper_upsert_room(harness.mapper(), {kArea, 2}, {.title = "Hall", .color = "nonsense"});
    EXPECT_EQ(model::room_search_text(harness.room_of(kArea, 2)), "Hall\r\nDesc");
    // A colour text that does not parse is still stored as given, while the drawn colour is the
    // default one.
    EXPECT_EQ(harness.room_of(kArea, 2).rgba(), model::kDefaultRoomColor);
    EXPECT_EQ(harness.room_of(kArea, 2).color(), "nonsense");
    // Four writes have been made: room 7, the created room 8 and two patches of room 2. Each
    // raises the rev by one and queues one operation.
    EXPECT_EQ(harness.area(kArea).rev, rev + 4);
    EXPECT_EQ(harness.queued(), 4U);
}

TEST(MapperUpsertRoom, AnUnloadedAreaIsQueuedWithTheSnapshotUnchanged) {
    MapperHarness harness;
    const model::SharedSnapshot before = harness.snapshot();
    mapper_upsert_room(harness.mapper(), {kArea, 1}, {.title = "Far"});
    // There is no loaded area to change, but storage may hold it, so the operation is queued all
    // the same.
    EXPECT_EQ(harness.snapshot(), before);
    EXPECT_EQ(harness.queued(), 1U);
}

TEST(MapperUpsertRoom, ANonFiniteValueIsDroppedAndTheRestWritten) {
    MapperHarness harness;
    harness.put(area_of(kArea, {room(1)}));
    mapper_upsert_room(harness.mapper(), {kArea, 1},
                       {.x = std::numeric_limits<float>::infinity(), .y = 2.0F});
    // The infinite x is left out of the patch and the stored 0 stays; one bad field does not cost
    // the caller the valid y.
    EXPECT_EQ(harness.room_of(kArea, 1).x, 0.0F);
    EXPECT_EQ(harness.room_of(kArea, 1).y, 2.0F);
}

TEST(MapperCreateRoom, FailsAtTheLargestRoomNumberInsteadOfWrapping) {
    MapperHarness harness;
    // The next number would be 2147483648, one more than a 32-bit signed integer can hold. The
    // creation fails before anything is queued.
    harness.put(area_of(kArea, {room(std::numeric_limits<std::int32_t>::max())}));
    EXPECT_FALSE(mapper_create_room(harness.mapper(), kArea, {}).has_value());
    EXPECT_EQ(harness.queued(), 0U);
}

TEST(MapperUpdateRooms, OneRebuildAppliesEveryEntryInOrder) {
    MapperHarness harness;
    harness.put(area_of(kArea, rooms_one_to_five()));
    const std::int64_t rev = harness.area(kArea).rev;
    // Room 3 occurs twice with different fields. The second entry has to build on the result of
    // the first; if it began from the stored room, the title "T" would be lost.
    std::vector<std::pair<model::RoomNumber, tarvex_cloud::map::RoomUpdate>> batch = {
        {3, {.title = "T"}}, {3, {.description = "D"}}};
    for (model::RoomNumber n = 10; n < 18; ++n) {
        batch.push_back({n, {.level = 1}});
    }
    mapper_update_rooms(harness.mapper(), kArea, std::move(batch));
    EXPECT_EQ(model::room_search_text(harness.room_of(kArea, 3)), "T\r\nD");
    // The batch raises the rev once, however many entries it has, but each of its 2 + 8 entries
    // queues an operation of its own. Rooms 10 to 17 join the five loaded ones, which makes 13.
    EXPECT_EQ(harness.area(kArea).rev, rev + 1);
    EXPECT_EQ(harness.area(kArea).highest_room_number, 17);
    EXPECT_EQ(harness.area(kArea).rooms.size(), 13U);
    EXPECT_EQ(harness.queued(), 10U);
}

TEST(MapperCreateRooms, MakesTheRoomsOnlyWhereEveryNumberIsStillFree) {
    // The field taken holds the number that stopped the creation, and 0 when there was none.
    struct Case {
        const char* name;
        std::vector<model::RoomNumber> numbers;
        RoomsCreation outcome;
        model::RoomNumber taken;
    };
    // In the second case the free number 7 comes before the taken 3. Room 7 must not be made
    // either: the numbers are all checked before any room is added or queued.
    const Case kCases[] = {
        {"all free", {8, 9}, RoomsCreation::Created, 0},
        {"one taken", {7, 3}, RoomsCreation::NumberTaken, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MapperHarness harness;
        harness.put(area_of(kArea, rooms_one_to_five()));
        std::vector<std::pair<model::RoomNumber, tarvex_cloud::map::RoomUpdate>> rooms;
        for (model::RoomNumber number : c.numbers) {
            rooms.push_back({number, {.title = "New"}});
        }
        const CreatedRooms created = mapper_create_rooms(harness.mapper(), kArea, rooms);
        EXPECT_EQ(created.outcome, c.outcome);
        EXPECT_EQ(created.taken, c.taken);
        const bool made = c.outcome == RoomsCreation::Created;
        EXPECT_EQ(harness.area(kArea).rooms.size(), made ? 7U : 5U);
        EXPECT_EQ(harness.queued(), made ? 2U : 0U);
        EXPECT_EQ(harness.room_of(kArea, 3).title(), "Room") << "a taken room is left as it was";
    }
    // Creating rooms this way in an area that is not loaded is reported and queues nothing, unlike
    // mapper_upsert_room, which queues its write in that case.
    MapperHarness unloaded;
    EXPECT_EQ(mapper_create_rooms(unloaded.mapper(), kArea, {{1, {}}}).outcome,
              RoomsCreation::AreaMissing);
    EXPECT_EQ(unloaded.queued(), 0U);
}

TEST(MapperDeletePropertyWrites, QueueOnlyWhenThePropertyWasThere) {
    MapperHarness harness;
    std::vector<map::RoomWithDetails> rooms = rooms_one_to_five();
    // The third value of a property marks it as secret.
    rooms[1].properties = {{"shop", "yes", false}, {"inn", "no", false}};
    map::AreaWithDetails area = area_of(kArea, std::move(rooms));
    area.properties = {{"realm", "north", true}};
    harness.put(area);
    const std::int64_t rev = harness.area(kArea).rev;
    EXPECT_TRUE(mapper_delete_room_property(harness.mapper(), {kArea, 2}, "shop"));
    EXPECT_FALSE(mapper_delete_room_property(harness.mapper(), {kArea, 2}, "shop"));
    // Room 9 does not exist. Like the repeated deletion above, this returns false and leaves both
    // the rev and the queue alone.
    EXPECT_FALSE(mapper_delete_room_property(harness.mapper(), {kArea, 9}, "inn"));
    EXPECT_EQ(harness.room_of(kArea, 2).properties().size(), 1U);
    EXPECT_EQ(harness.queued(), 1U);
    EXPECT_TRUE(mapper_delete_area_property(harness.mapper(), kArea, "realm"));
    EXPECT_FALSE(mapper_delete_area_property(harness.mapper(), kArea, "realm"));
    EXPECT_TRUE(harness.area(kArea).properties.empty());
    EXPECT_FALSE(harness.area(kArea).has_secrets) << "the only secret went with it";
    EXPECT_EQ(harness.area(kArea).rev, rev + 2);
    EXPECT_EQ(harness.queued(), 2U);
}

TEST(MapperDeleteRoom, LowersTheHighestNumberAndClearsExitsIntoItAcrossAreas) {
    MapperHarness harness;
    std::vector<map::RoomWithDetails> rooms = rooms_one_to_five();
    rooms[0].exits = {exit_to(1, Direction::North, kArea, 5)};
    map::Exit no_area = exit_to(4, Direction::Up, kArea, 5);
    // This exit keeps room number 5 but names no area, so it does not lead to room 5 of kArea and
    // the deletion must not touch it.
    no_area.to_area_id.reset();
    harness.put(area_of(kArea, rooms));
    harness.put(area_of(kOther, {room(1, {exit_to(2, Direction::East, kArea, 5),
                                          exit_to(3, Direction::West, kOther, 5), no_area})}));
    const std::int64_t rev = harness.area(kArea).rev;
    const std::int64_t other_rev = harness.area(kOther).rev;

    mapper_delete_room(harness.mapper(), {kArea, 5});
    EXPECT_EQ(harness.area(kArea).highest_room_number, 4);
    // The area that loses the room goes up by two revs here, while the other area, where just a
    // link is cleared, goes up by one.
    EXPECT_EQ(harness.area(kArea).rev, rev + 2);
    EXPECT_EQ(harness.area(kOther).rev, other_rev + 1);
    EXPECT_FALSE(harness.room_of(kArea, 1).exits[0].to_room_number.has_value());
    const auto& other_exits = harness.room_of(kOther, 1).exits;
    EXPECT_FALSE(other_exits[0].to_area_id.has_value());
    // A link is matched by area and number together: this exit leads to room 5 of kOther, and the
    // next one has no area at all. Matching by number alone would clear both.
    EXPECT_EQ(other_exits[1].to_room_number, 5);
    EXPECT_EQ(other_exits[2].to_room_number, 5);
    // The deletion changes the snapshot and queues nothing, even for the links it cleared in
    // another area.
    EXPECT_EQ(harness.queued(), 0U);

    // Room 2 is not the highest, so the number stays at 4. It falls only when the room that holds
    // it goes.
    mapper_delete_room(harness.mapper(), {kArea, 2});
    EXPECT_EQ(harness.area(kArea).highest_room_number, 4);
    MapperHarness single;
    single.put(area_of(kArea, {room(1)}));
    mapper_delete_room(single.mapper(), {kArea, 1});
    // An area without rooms has 0 as its highest number.
    EXPECT_EQ(single.area(kArea).highest_room_number, 0);
}

// In a big area the deletion takes the rooms out in place and changes only the rooms the
// index of incoming exits names: what it leaves is what a fresh load of the records left
// behind would hold, and rooms of one number twice in another area are still all unlinked.
TEST(MapperDeleteRoom, ABigAreaLosesOnlyTheRoomsAndTheLinksIntoThem) {
    constexpr int kRooms = 400;
    // Builds a ring of rooms: each leads east to the next and west to the one before, with 400
    // leading east to 1 and 1 leading west to 400. Numbers in gone are left out, and exits that
    // led to them lose their area, room and direction, which is the state a deletion has to leave
    // behind.
    const auto records = [](const std::set<int>& gone) {
        std::vector<map::RoomWithDetails> rooms;
        for (int n = 1; n <= kRooms; ++n) {
            if (gone.contains(n)) continue;
            map::Exit next = exit_to(1, Direction::East, kArea, n % kRooms + 1);
            map::Exit back = exit_to(2, Direction::West, kArea, n == 1 ? kRooms : n - 1);
            // The room number is spread over two bytes of the id, so that exits of different rooms
            // do not share one: 399 becomes 1 and 143. A single byte would repeat after 256 rooms.
            next.id.bytes[13] = back.id.bytes[13] = static_cast<std::uint8_t>(n >> 8);
            next.id.bytes[14] = back.id.bytes[14] = static_cast<std::uint8_t>(n);
            // East and west name each other as the arriving side, so each neighbouring pair is
            // linked in both directions.
            next.to_direction = Direction::West;
            back.to_direction = Direction::East;
            for (map::Exit* exit : {&next, &back}) {
                if (gone.contains(*exit->to_room_number)) {
                    exit->to_area_id.reset();
                    exit->to_room_number.reset();
                    exit->to_direction.reset();
                }
            }
            map::RoomWithDetails record = room(n, {next, back}, "Room " + std::to_string(n));
            // Places the rooms on a grid 20 wide; room 45 lies at x 5 and y 2.
            record.x = static_cast<float>(n % 20);
            record.y = static_cast<float>(n / 20);
            rooms.push_back(std::move(record));
        }
        return rooms;
    };
    // Turns an index into lines of text that can be compared: the rooms in their order with the
    // numbers their exits lead to, the exit entries, and the highest number.
    const auto shown = [](const model::AreaIndex& index) {
        std::vector<std::string> out;
        for (const model::SharedRoom& room : index.rooms) {
            std::string text = std::string(room->title());
            for (const model::IndexedExit& exit : room->exits) {
                text += " " + (exit.to_room_number ? std::to_string(*exit.to_room_number) : "-");
            }
            out.push_back(std::move(text));
        }
        // The entries are sorted before they are compared, so their order in the index does not
        // matter. A multiset keeps duplicates, so an entry left over or added twice still shows as
        // a difference.
        std::multiset<std::string> lines;
        for (const model::ExitEntry& entry : index.exit_entries) {
            lines.insert(std::to_string(entry.from_room->room_number) + " " +
                         std::to_string(entry.destination.index()) +
                         (entry.two_way ? " both" : " one"));
        }
        out.insert(out.end(), lines.begin(), lines.end());
        out.push_back("highest " + std::to_string(index.highest_room_number));
        return out;
    };
    MapperHarness harness;
    harness.put(area_of(kArea, records({})));
    // Two rooms share number 1, and each leads into a room that will be deleted. Looking up the
    // number and changing one match would leave the other linked. Room 2 leads to room 7, which
    // stays.
    map::AreaWithDetails other = area_of(kOther, {room(1, {exit_to(3, Direction::Up, kArea, 200)}),
                                                  room(1, {exit_to(4, Direction::Up, kArea, 400)}),
                                                  room(2, {exit_to(5, Direction::Up, kArea, 7)})});
    harness.put(std::move(other));
    const std::int64_t rev = harness.area(kArea).rev;
    const std::int64_t other_rev = harness.area(kOther).rev;

    const std::vector<model::RoomNumber> gone{10, 200, 400};
    mapper_delete_rooms(harness.mapper(), kArea, gone);
    // The rooms beside the deleted ones moved last, in the order they stood.
    std::vector<map::RoomWithDetails> expected = records({10, 200, 400});
    // These are the ring neighbours of the deleted rooms: 9 and 11 of 10, 199 and 201 of 200, 399
    // and 1 of 400. Clearing an exit rewrites its room, and a rewritten room goes to the end.
    for (const int moved : {1, 9, 11, 199, 201, 399}) {
        // The search finds a record each time, as none of the six numbers was deleted. The record
        // is moved out before erase, which destroys the element and makes the iterator invalid.
        const auto at = std::ranges::find(expected, moved, &map::RoomWithDetails::room_number);
        map::RoomWithDetails record = std::move(*at);
        expected.erase(at);
        expected.push_back(std::move(record));
    }
    EXPECT_EQ(shown(harness.area(kArea)),
              shown(model::area_index_build(area_of(kArea, std::move(expected)))));
    // The compared text does not include the rev, so the revs are checked separately. Three
    // deleted rooms cost the area the same two steps as a single one.
    EXPECT_EQ(harness.area(kArea).rev, rev + 2);
    EXPECT_EQ(harness.area(kOther).rev, other_rev + 1);
    const model::AreaIndex& others = harness.area(kOther);
    // The changed rooms moved last.
    ASSERT_EQ(others.rooms.size(), 3U);
    // Room 2 was not changed, so it is now in front, followed by the two rooms of number 1.
    EXPECT_EQ(others.rooms[0]->exits[0].to_room_number, 7);
    EXPECT_FALSE(others.rooms[1]->exits[0].to_area_id.has_value());
    EXPECT_FALSE(others.rooms[2]->exits[0].to_area_id.has_value());
    EXPECT_TRUE(model::snapshot_incoming(*harness.snapshot(), {kArea, 200}).empty());
    // Room 11 was reached from 10 and from 12. Only the link from 12 is left, so the index of
    // incoming exits has followed the deletion.
    EXPECT_EQ(model::snapshot_incoming(*harness.snapshot(), {kArea, 11}).size(), 1U);
}

TEST(MapperBatchRoomWrites, SeveralRoomsAreDeletedOrEditedInOneWrite) {
    MapperHarness harness;
    std::vector<map::RoomWithDetails> rooms = rooms_one_to_five();
    rooms[0].exits = {exit_to(1, Direction::North, kArea, 5),
                      exit_to(2, Direction::East, kArea, 3)};
    rooms[2].properties = {{"old", "1", false}};
    harness.put(area_of(kArea, rooms));
    harness.put(area_of(kOther, {room(1, {exit_to(3, Direction::West, kArea, 4)})}));

    const std::vector<model::RoomNumber> gone{2, 4, 5};
    mapper_delete_rooms(harness.mapper(), kArea, gone);
    EXPECT_EQ(harness.area(kArea).rooms.size(), 2U);
    // Rooms 1 and 3 remain. The highest number drops from 5 to 3, past 4, which was deleted in the
    // same call.
    EXPECT_EQ(harness.area(kArea).highest_room_number, 3);
    EXPECT_FALSE(harness.room_of(kArea, 1).exits[0].to_room_number.has_value());
    EXPECT_EQ(harness.room_of(kArea, 1).exits[1].to_room_number, 3) << "a kept room stays linked";
    EXPECT_FALSE(harness.room_of(kOther, 1).exits[0].to_area_id.has_value());
    EXPECT_EQ(harness.queued(), 0U) << "the caller queues the deletions";

    const std::int64_t rev = harness.area(kArea).rev;
    // The edits run in the order given, so "gate" is stored before "Gate" takes it away; both are
    // upper-cased first and mean the same tag. The blank tag and the deletion of the property
    // "missing" change nothing and are not queued.
    mapper_edit_room_details(harness.mapper(), kArea,
                             {room_detail::SetProperty{1, "shop", "yes"},
                              room_detail::AddTag{1, " inn "}, room_detail::AddTag{1, "  "},
                              room_detail::DeleteProperty{1, "missing"},
                              room_detail::DeleteProperty{3, "old"}, room_detail::AddTag{3, "gate"},
                              room_detail::RemoveTag{3, "Gate"}});
    EXPECT_EQ(harness.area(kArea).rev, rev + 1) << "one write for every edit";
    EXPECT_EQ(harness.room_of(kArea, 1).properties().size(), 1U);
    EXPECT_EQ(harness.room_of(kArea, 1).tags(), std::set<std::string>{"INN"});
    EXPECT_TRUE(harness.room_of(kArea, 3).properties().empty());
    EXPECT_TRUE(harness.room_of(kArea, 3).tags().empty());
    // The set, the two tags of room 3, the tag of room 1 and the one property that was there.
    EXPECT_EQ(harness.queued(), 5U);
    mapper_edit_room_details(harness.mapper(), kArea, {room_detail::DeleteProperty{9, "x"}});
    EXPECT_EQ(harness.area(kArea).rev, rev + 1) << "a missing room is no write";
    EXPECT_EQ(harness.queued(), 5U);
}

TEST(MapperRoomTags, StoreTagsTrimmedAndUpperCasedAndQueueEveryWrite) {
    MapperHarness harness;
    harness.put(area_of(kArea, {room(1)}));
    mapper_add_room_tag(harness.mapper(), {kArea, 1}, "  inn ");
    mapper_add_room_tag(harness.mapper(), {kArea, 1}, "Inn");
    mapper_add_room_tag(harness.mapper(), {kArea, 1}, " \t ");
    EXPECT_EQ(harness.room_of(kArea, 1).tags(), std::set<std::string>{"INN"});
    // The first two calls store the same tag, "INN", yet each queues an operation. The third is
    // blank after trimming and is dropped before the queue.
    EXPECT_EQ(harness.queued(), 2U);
    mapper_remove_room_tag(harness.mapper(), {kArea, 1}, "inn");
    EXPECT_TRUE(harness.room_of(kArea, 1).tags().empty());
}

// A room's colour, tags and properties, and an exit's texts, share one block that goes once
// every field in it is back at its default.
TEST(MapperRareFields, AreHeldWhileAnyIsSetAndFreedOnceAllAreBackAtTheirDefaults) {
    MapperHarness harness;
    harness.put(area_of(kArea, {room(1, {exit_to(1, Direction::North, kArea, 1)})}));
    const map::RoomKey key{kArea, 1};
    // Looks the room up again at each call, so a check placed after a write reads the state which
    // that write left.
    const auto stored = [&harness]() -> const model::IndexedRoom& {
        return harness.room_of(kArea, 1);
    };
    EXPECT_FALSE(stored().extras.held());
    EXPECT_FALSE(stored().exits.front().texts.held());

    mapper_upsert_room(harness.mapper(), key, {.color = "#ff0000"});
    mapper_add_room_tag(harness.mapper(), key, "inn");
    // The colour text becomes parts between 0 and 1, and an alpha that is not given counts as 1.
    EXPECT_EQ(stored().rgba(), (map::RgbaColor{1, 0, 0, 1}));
    mapper_upsert_room(harness.mapper(), key, {.color = ""});
    EXPECT_TRUE(stored().extras.held()); // the tag is still there
    EXPECT_EQ(stored().rgba(), model::kDefaultRoomColor);
    mapper_remove_room_tag(harness.mapper(), key, "inn");
    EXPECT_FALSE(stored().extras.held());
    // With the block gone the accessors still answer, giving empty containers and an empty colour
    // text.
    EXPECT_TRUE(stored().tags().empty());
    EXPECT_TRUE(stored().properties().empty());
    EXPECT_EQ(stored().color(), "");

    mapper_set_exit(harness.mapper(), key, exit_id(1), {.path = "n;e"});
    EXPECT_EQ(stored().exits.back().path(), "n;e");
    mapper_set_exit(harness.mapper(), key, exit_id(1), {.path = ""});
    EXPECT_FALSE(stored().exits.back().texts.held());
    // An emptied path reads as no value at all, whereas an emptied room colour reads as an empty
    // text.
    EXPECT_FALSE(stored().exits.back().path().has_value());
    mapper_set_exit(harness.mapper(), key, exit_id(1), {.style = map::ExitStyle::Dashed});
    EXPECT_EQ(stored().exits.back().style(), map::ExitStyle::Dashed);
    // The area's exit entries hold a copy of the style, so a change has to reach them as well as
    // the exit in its room.
    EXPECT_EQ(harness.area(kArea).exit_entries[0].style, map::ExitStyle::Dashed);
    mapper_set_exit(harness.mapper(), key, exit_id(1), {.style = map::ExitStyle::Normal});
    EXPECT_FALSE(stored().exits.back().texts.held());

    // The drawn colour outlives a colour text that no longer parses, so it keeps the block;
    // an emptied colour is the default one again.
    mapper_set_exit(harness.mapper(), key, exit_id(1), {.color = "#00ff00"});
    mapper_set_exit(harness.mapper(), key, exit_id(1), {.color = "green-ish"});
    EXPECT_TRUE(stored().exits.back().texts.held());
    EXPECT_EQ(stored().exits.back().color(), "green-ish");
    EXPECT_EQ(stored().exits.back().draw_color(), (map::RgbaColor{0, 1, 0, 1}));
    mapper_set_exit(harness.mapper(), key, exit_id(1), {.color = ""});
    EXPECT_FALSE(stored().exits.back().texts.held());
    EXPECT_FALSE(stored().exits.back().color().has_value());
    EXPECT_EQ(stored().exits.back().draw_color(), model::kDefaultExitColor);
}

TEST(MapperSetRoomProperty, KeepsAnExistingPropertysSecrecy) {
    MapperHarness harness;
    map::RoomWithDetails record = room(1);
    record.properties = {{"key", "old", true}};
    harness.put(area_of(kArea, {record}));
    mapper_set_room_property(harness.mapper(), {kArea, 1}, "key", "new");
    mapper_set_room_property(harness.mapper(), {kArea, 1}, "fresh", "v");
    const model::IndexedRoom& stored = harness.room_of(kArea, 1);
    // A new value takes over the secret mark of the property it replaces; without that, editing a
    // secret would make it public. A property that was not there before starts out not secret.
    EXPECT_EQ(*find_property(stored.properties(), "key"), (model::PropertyValue{"new", true}));
    EXPECT_EQ(*find_property(stored.properties(), "fresh"), (model::PropertyValue{"v", false}));
}

TEST(MapperExits, UpdatesMoveTheExitLastAndFollowThePatchRules) {
    MapperHarness harness;
    // Carries the unknown mark and an area token together, both of which a later relink has to
    // remove.
    map::Exit unknown = exit_to(3, Direction::South, kArea, 2);
    unknown.to_unknown = true;
    unknown.to_area_token = "tok";
    harness.put(area_of(kArea, {room(1, {exit_to(1, Direction::North, kArea, 2),
                                         exit_to(2, Direction::East, kArea, 2), unknown}),
                                room(2)}));
    const map::RoomKey key{kArea, 1};

    mapper_set_exit(harness.mapper(), key, exit_id(1), {.is_hidden = true});
    const model::IndexedRoom& hidden = harness.room_of(kArea, 1);
    // The exits now stand in the order 2, 3, 1. Hiding exit 1 also takes its direction out of
    // visible_exits, which leaves East and South.
    EXPECT_EQ(hidden.exits.back().id, exit_id(1));
    EXPECT_EQ(hidden.visible_exits,
              model::direction_bit(Direction::East) | model::direction_bit(Direction::South));

    // The patch both names a room and clears the destination. Clearing wins, so number 7 is not
    // stored.
    mapper_set_exit(harness.mapper(), key, exit_id(2), {.to_room_number = 7, .clear_to = true});
    const model::IndexedExit& cleared = harness.room_of(kArea, 1).exits.back();
    EXPECT_FALSE(cleared.to_area_id.has_value());
    EXPECT_FALSE(cleared.to_room_number.has_value());

    // Only a room number is given, and the exit ends up with kArea as its area. Having a known
    // destination again drops the unknown mark and the token.
    mapper_set_exit(harness.mapper(), key, exit_id(3), {.to_room_number = 1});
    const model::IndexedExit& relinked = harness.room_of(kArea, 1).exits.back();
    EXPECT_EQ(relinked.to_area_id, kArea);
    EXPECT_FALSE(relinked.to_unknown);
    EXPECT_FALSE(relinked.to_area_token().has_value());

    mapper_set_exit(harness.mapper(), key, exit_id(3), {.color = "garbage"});
    EXPECT_EQ(harness.room_of(kArea, 1).exits.back().color(), "garbage");
    EXPECT_EQ(harness.queued(), 4U);
}

TEST(MapperExits, DeletingAnIdThatOccursTwiceRemovesBoth) {
    MapperHarness harness;
    harness.put(area_of(kArea, {room(1, {exit_to(1, Direction::North, kArea, 1),
                                         exit_to(1, Direction::Up, kArea, 1),
                                         exit_to(2, Direction::Down, kArea, 1)})}));
    // An exit id need not be unique in a room: each match is removed, not just the first. The
    // visible directions are worked out from what is left, so North and Up both go.
    mapper_delete_exit(harness.mapper(), {kArea, 1}, exit_id(1));
    EXPECT_EQ(harness.room_of(kArea, 1).exits.size(), 1U);
    EXPECT_EQ(harness.room_of(kArea, 1).visible_exits, model::direction_bit(Direction::Down));
}

TEST(MapperExits, AnExitTheLoadedAreaLacksIsNotSentToStorage) {
    MapperHarness harness;
    harness.put(area_of(kArea, {room(1, {exit_to(1, Direction::North, kArea, 1)})}));
    const model::SharedSnapshot before = harness.snapshot();
    // Gone with its room, or never there.
    mapper_set_exit(harness.mapper(), {kArea, 2}, exit_id(1), {.is_hidden = true});
    mapper_set_exit(harness.mapper(), {kArea, 1}, exit_id(9), {.is_hidden = true});
    mapper_delete_exit(harness.mapper(), {kArea, 2}, exit_id(1));
    mapper_delete_exit(harness.mapper(), {kArea, 1}, exit_id(9));
    // A loaded area shows which rooms and exits it has, so a miss there ends the matter: the four
    // calls neither publish a snapshot nor queue an operation.
    EXPECT_EQ(harness.snapshot(), before);
    EXPECT_EQ(harness.queued(), 0U);
    mapper_set_exit(harness.mapper(), {kOther, 1}, exit_id(1), {.is_hidden = true});
    mapper_delete_exit(harness.mapper(), {kOther, 1}, exit_id(1));
    EXPECT_EQ(harness.queued(), 2U) << "an area not loaded may hold it";
    mapper_set_exit(harness.mapper(), {kArea, 1}, exit_id(1), {.is_hidden = true});
    mapper_delete_exit(harness.mapper(), {kArea, 1}, exit_id(1));
    EXPECT_TRUE(harness.room_of(kArea, 1).exits.empty());
    EXPECT_EQ(harness.queued(), 4U);
}

TEST(MapperExits, CreateStoresFirstThenAddsTheStoredExit) {
    MapperHarness harness;
    auto area = await_now(harness.backend().create_area({.name = "Stored"}));
    ASSERT_TRUE(area.has_value());
    // The room is put into storage as well as into the snapshot below, because creating an exit
    // goes to storage first.
    ASSERT_TRUE(await_now(harness.backend().upsert_room({area->id, 1}, {})).has_value());
    harness.put(area_of(area->id, {room(1)}));

    auto created = await_now(mapper_create_exit(harness.shared(), {area->id, 1},
                                                {.from_direction = Direction::West, .weight = 2}));
    ASSERT_TRUE(created.has_value());
    // The snapshot takes the id that storage returned. Nothing is queued, since the exit is stored
    // by the time it appears here.
    EXPECT_EQ(harness.room_of(area->id, 1).exits.at(0).id, created->id);
    EXPECT_EQ(harness.queued(), 0U);

    // A weight that is not a number makes the whole creation fail, whereas mapper_upsert_room
    // drops such a field and writes the rest.
    auto refused = await_now(mapper_create_exit(
        harness.shared(), {area->id, 1}, {.weight = std::numeric_limits<float>::quiet_NaN()}));
    EXPECT_FALSE(refused.has_value());
    auto missing = await_now(mapper_create_exit(harness.shared(), {area->id, 9}, {}));
    EXPECT_FALSE(missing.has_value());
    // Neither failed creation has left an exit in the snapshot.
    EXPECT_EQ(harness.room_of(area->id, 1).exits.size(), 1U);
}

TEST(EphemeralRoomCap, RefusesNewRoomsPastTheCapOnlyInSessionAreas) {
    MapperHarness harness(MapperOptions{.ephemeral_room_cap = 3});
    auto session = await_now(harness.backend().create_area({.name = "Session"}));
    ASSERT_TRUE(session.has_value());
    const map::AreaId id = session->id;
    harness.put(area_of(id, {room(1), room(2)}));
    harness.put(area_of(kOther, {room(1), room(2), room(3)}));
    Mapper& mapper = harness.mapper();

    EXPECT_EQ(mapper_upsert_room(mapper, {id, 3}, {}), RoomWrite::Written); // 3 of 3
    EXPECT_EQ(mapper_upsert_room(mapper, {id, 4}, {}), RoomWrite::DroppedByCap);
    EXPECT_EQ(mapper_upsert_room(mapper, {id, 5}, {}), RoomWrite::DroppedByCap);
    // Room 2 already exists, so writing it adds no room and the full area still accepts it.
    EXPECT_EQ(mapper_upsert_room(mapper, {id, 2}, {.title = "Still"}), RoomWrite::Written);
    // Room 1 exists and would be allowed, but 9 would be a fourth room. The batch is dropped as a
    // whole, so even the entry for room 1 is not queued.
    EXPECT_EQ(mapper_update_rooms(mapper, id, {{1, {}}, {9, {}}}), RoomWrite::DroppedByCap);
    // This area was not created by the session tier, so it takes a fourth room although the cap is
    // 3.
    EXPECT_EQ(mapper_upsert_room(mapper, {kOther, 50}, {}), RoomWrite::Written);
    EXPECT_EQ(harness.area(id).rooms.size(), 3U);
    EXPECT_EQ(harness.room_of(id, 2).title(), "Still");
    // One operation each for room 3, the new title of room 2 and room 50; dropped writes do not
    // reach the queue.
    EXPECT_EQ(harness.queued(), 3U);

    MapperHarness batch(MapperOptions{.ephemeral_room_cap = 3});
    auto other_session = await_now(batch.backend().create_area({.name = "Session"}));
    batch.put(area_of(other_session->id, {room(1), room(2)}));
    // Room 3 alone would fit and bring the area to its cap, but 4 would not. The cap is checked
    // for the batch as a whole, so room 3 is not written first.
    EXPECT_EQ(mapper_update_rooms(batch.mapper(), other_session->id, {{3, {}}, {4, {}}}),
              RoomWrite::DroppedByCap);
    EXPECT_EQ(batch.queued(), 0U);
}

} // namespace
} // namespace tarvex_maps::mapper
