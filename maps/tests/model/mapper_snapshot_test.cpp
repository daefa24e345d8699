/*
 * Builds small areas in memory, indexes them and passes them to snapshot_build, then checks what
 * the resulting snapshot's lookups find. The cases cover external ids, titles, joined texts, and
 * areas that are hidden but still loaded. Others derive a new snapshot without an area, read the
 * snapshot a live mapper holds, and drain the relink search that runs over a snapshot. Rooms made
 * by the id helper share one title, so a count of that title tells how many of their areas are
 * searchable.
 */
#include "model/mapper_snapshot.hpp"

#include "mapper/mapper_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace tarvex_maps::model {

namespace map = tarvex_cloud::map;
namespace {

using mapper::testing::area_id;
using mapper::testing::area_of;
using mapper::testing::room;
using mapper::testing::shared_access;

// Takes the area by value and moves it into the index, so a caller that still needs its area must
// pass a copy.
SharedAreaIndex index_of(map::AreaWithDetails area) {
    return std::make_shared<const AreaIndex>(area_index_build(std::move(area)));
}

// The fixed title lets tests count such rooms through rooms_by_title, whatever their ids are.
map::RoomWithDetails room_with_id(std::int32_t number, std::string external_id) {
    map::RoomWithDetails record = room(number, {}, "Gate");
    record.external_id = std::move(external_id);
    return record;
}

// The rooms titled `title`; none is an empty list.
RoomList titled(const MapperSnapshot& snapshot, std::string_view title) {
    const auto found = snapshot.rooms_by_title.find(title);
    return found == snapshot.rooms_by_title.end() ? RoomList() : found->second;
}

SharedAreaSet set_of(std::initializer_list<map::AreaId> ids) {
    return std::make_shared<const AreaSet>(ids);
}

TEST(SnapshotBuild, ExternalIdPrefersTheOwnAreaWhicheverComesFirst) {
    const map::AreaId own = area_id(1);
    const map::AreaId shared = area_id(2);
    AreaMap areas;
    // Both rooms carry the id "x1" and only the access sets their areas apart, so the lookup must
    // give room 3 of the own area and not room 7 of the shared one.
    areas.emplace(shared, index_of(area_of(shared, {room_with_id(7, "x1")}, shared_access())));
    areas.emplace(own, index_of(area_of(own, {room_with_id(3, "x1")})));
    const MapperSnapshot snapshot = snapshot_build(areas, nullptr, nullptr, nullptr);
    EXPECT_EQ(external_id_room_key(*snapshot.room_by_external_id.find("x1")),
              (map::RoomKey{own, 3}));
    // Own rooms come first in each list, whatever order they were gathered in.
    const RoomList gates = titled(snapshot, "Gate");
    ASSERT_EQ(gates.size(), 2U);
    EXPECT_EQ(gates[0].area_id, own);
    EXPECT_TRUE(snapshot.own_areas.contains(own));
    EXPECT_FALSE(snapshot.own_areas.contains(shared));
}

// A short id is kept in the key and a long one read from its room: both are found by their
// text alone, ids alike up to the kept length stay apart, and the key names the room.
TEST(SnapshotBuild, ExternalIdsOfEveryLengthFindTheirRooms) {
    const map::AreaId id = area_id(1);
    // The empty id counts as an id like the others. "abcdefghijkl" and "abcdefghijkm" differ only
    // in their twelfth character, and the two 41-character ids only in their last, so comparing a
    // leading part alone would merge them.
    const std::vector<std::string> ids = {"",
                                          "7",
                                          "abcdefghijk",
                                          "abcdefghijkl",
                                          "abcdefghijkm",
                                          "abcdefghij",
                                          std::string(40, 'q') + "1",
                                          std::string(40, 'q') + "2"};
    std::vector<map::RoomWithDetails> rooms;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The room number is 10 plus the position in the list, so id "7" at position 1 must lead
        // to room 11.
        rooms.push_back(room_with_id(static_cast<std::int32_t>(10 + i), ids[i]));
    }
    AreaMap areas;
    areas.emplace(id, index_of(area_of(id, std::move(rooms))));
    const MapperSnapshot snapshot = snapshot_build(areas, nullptr, nullptr, nullptr);
    ASSERT_EQ(snapshot.room_by_external_id.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        const auto found = snapshot.room_by_external_id.find(std::string_view(ids[i]));
        ASSERT_NE(found, snapshot.room_by_external_id.end());
        EXPECT_EQ(found->first.id(), ids[i]);
        EXPECT_EQ(external_id_room_key(*found),
                  (map::RoomKey{id, static_cast<std::int32_t>(10 + i)}));
    }
    // Near misses: one shares eleven characters with two stored ids, one is a stored id plus a
    // space, and one is a stored id cut short. None may match on its common part.
    for (const std::string_view missing : {"abcdefghijkn", "abcdefghijk ", "8", "abcdefghi"}) {
        EXPECT_FALSE(snapshot.room_by_external_id.contains(missing)) << missing;
    }
}

// Two rooms whose title and description meet elsewhere but join to one text share its key,
// and a lookup by the whole text finds them.
TEST(SnapshotBuild, RoomsAreFoundByTheJoinOfTitleAndDescription) {
    const map::AreaId id = area_id(1);
    const auto titled_room = [](std::int32_t number, std::string title, std::string description) {
        map::RoomWithDetails record = room(number, {}, std::move(title));
        record.description = std::move(description);
        return record;
    };
    AreaMap areas;
    areas.emplace(id,
                  index_of(area_of(id, {titled_room(1, "a\r\n", "b"), titled_room(2, "a", "\r\nb"),
                                        titled_room(3, "a", "b"), titled_room(4, "a\r\nb", "")})));
    const MapperSnapshot snapshot = snapshot_build(areas, nullptr, nullptr, nullptr);
    struct Case {
        std::string_view text;
        std::vector<RoomNumber> rooms;
    };
    // The join puts a line break between title and description, even when the description is
    // empty. Room 1 gives "a\r\n" + "\r\n" + "b" and room 2 gives "a" + "\r\n" + "\r\nb", the same
    // text; room 4 ends in the break. A title alone, such as "a\r\n", finds nothing.
    const Case kCases[] = {
        {"a\r\n\r\nb", {1, 2}}, {"a\r\nb", {3}}, {"a\r\nb\r\n", {4}}, {"a\r\n", {}}, {"", {}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        std::vector<RoomNumber> by_text;
        if (const auto found = snapshot.rooms_by_text.find(c.text);
            found != snapshot.rooms_by_text.end()) {
            for (const AreaRoom& entry : found->second)
                by_text.push_back(entry.room->room_number);
        }
        // Sorted because only membership is checked here, not the order within the list.
        std::ranges::sort(by_text);
        EXPECT_EQ(by_text, c.rooms);
        // These rooms have no exits, so the exits part of the key is 0 and the lookup must list as
        // many rooms as the text alone.
        const auto with_exits = snapshot.rooms_by_text_and_exits.find(TextAndExitsView{0, c.text});
        const std::size_t listed =
            with_exits == snapshot.rooms_by_text_and_exits.end() ? 0 : with_exits->second.size();
        EXPECT_EQ(listed, c.rooms.size());
    }
    // Four rooms but three texts, since rooms 1 and 2 share one.
    EXPECT_EQ(snapshot.rooms_by_text.size(), 3U);
}

TEST(SnapshotBuild, InactiveAreasStayLoadedButLeaveTheSearches) {
    const map::AreaId active = area_id(1);
    const map::AreaId disabled = area_id(2);
    const map::AreaId scoped = area_id(3);
    const map::AreaId in_atlas = area_id(4);
    const map::AreaId atlas = area_id(200);
    map::AreaWithDetails filed = area_of(in_atlas, {room_with_id(1, "d")});
    // This area is in neither set of area ids below; it is hidden only through the atlas it is
    // filed in.
    filed.area.atlas_id = atlas;
    AreaMap areas;
    areas.emplace(active, index_of(area_of(active, {room_with_id(1, "a")})));
    areas.emplace(disabled, index_of(area_of(disabled, {room_with_id(1, "b")})));
    areas.emplace(scoped, index_of(area_of(scoped, {room_with_id(1, "c")})));
    areas.emplace(in_atlas, index_of(filed));
    // The sets are, in order, disabled areas, atlases scoped out and areas scoped out. One area is
    // in both the first and the last, to show which of the two decides where its external id goes.
    const MapperSnapshot snapshot =
        snapshot_build(areas, set_of({disabled, scoped}), set_of({atlas}), set_of({scoped}));

    // Lookup by room key and the set of own areas still cover all four areas, while title and
    // external id searches see just the active one.
    EXPECT_EQ(snapshot.rooms_by_key.size(), 4U);
    EXPECT_EQ(snapshot.own_areas.size(), 4U);
    EXPECT_EQ(titled(snapshot, "Gate").size(), 1U);
    EXPECT_EQ(snapshot.room_by_external_id.size(), 1U);
    EXPECT_TRUE(snapshot.room_by_external_id.contains("a"));
    // Scoped out, even when also disabled, the area's ids are foreign ones.
    EXPECT_TRUE(snapshot.foreign_room_by_external_id.contains("c"));
    EXPECT_TRUE(snapshot.foreign_room_by_external_id.contains("d"));
    // An area that is only disabled has its external id in neither map.
    EXPECT_FALSE(snapshot.foreign_room_by_external_id.contains("b"));

    struct Case {
        map::AreaId area;
        bool hidden;
    };
    // Area 9 is not loaded and in no set, so it counts as not hidden.
    const Case kCases[] = {
        {active, false}, {disabled, true}, {scoped, true}, {in_atlas, true}, {area_id(9), false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.area.bytes[15]);
        EXPECT_EQ(snapshot_area_disabled(snapshot, c.area), c.hidden);
    }
}

TEST(SnapshotWithoutArea, AnAreaNotLoadedChangesNothing) {
    const map::AreaId id = area_id(1);
    AreaMap areas;
    areas.emplace(id, index_of(area_of(id, {room(1, {}, "Hall")})));
    const MapperSnapshot snapshot = snapshot_build(areas, nullptr, nullptr, nullptr);
    const MapperSnapshot same = snapshot_without_area(snapshot, area_id(2));
    EXPECT_EQ(same.areas.size(), 1U);
    EXPECT_EQ(titled(same, "Hall").size(), 1U);
    // Removing the only loaded area leaves no rooms. The result is a separate snapshot, so the one
    // passed in can be used for both calls.
    EXPECT_TRUE(snapshot_without_area(snapshot, id).rooms_by_key.empty());
}

TEST(MapperState, ANewMapperIsEmptyAndEveryAreaActive) {
    mapper::testing::MapperHarness harness;
    const SharedSnapshot snapshot = harness.snapshot();
    EXPECT_TRUE(snapshot->areas.empty());
    EXPECT_TRUE(snapshot->rooms_by_key.empty());
    EXPECT_TRUE(mapper::mapper_is_area_active(harness.mapper(), area_id(5)));
    // Scoped out is hidden from searches but not switched off by the user.
    mapper::mapper_set_map_scopes(harness.mapper(), {}, {area_id(5)});
    EXPECT_TRUE(mapper::mapper_is_area_active(harness.mapper(), area_id(5)));
    // The snapshot is fetched again because the one held above was taken before the scopes
    // changed. Area 5 is not loaded, so the answer comes from the scopes alone.
    EXPECT_TRUE(snapshot_area_disabled(*harness.snapshot(), area_id(5)));
}

} // namespace
} // namespace tarvex_maps::model

namespace tarvex_maps::model {
namespace {

TEST(RelinkCandidates, FindListedAreasWithUnknownOrVanishedLinks) {
    map::Exit unknown = mapper::testing::exit_to(1, map::Direction::North, area_id(9), 1);
    // Area 9 is never listed as gone, so this flag is what makes the exit's area a candidate.
    unknown.to_unknown = true;
    const map::AreaId gone_area = area_id(8);
    AreaMap areas;
    // Areas 1, 3 and 4 hold the unknown link, area 2 links to the vanished area, and area 5 has no
    // exits and must never turn up. Areas 3 and 4 are then ruled out by being refetched and
    // deferred.
    for (std::uint8_t n = 1; n <= 5; ++n) {
        std::vector<map::Exit> exits;
        if (n == 1 || n == 3 || n == 4) exits.push_back(unknown);
        if (n == 2)
            exits.push_back(mapper::testing::exit_to(2, map::Direction::East, gone_area, 1));
        areas.emplace(area_id(n), index_of(area_of(area_id(n), {room(1, exits)})));
    }
    auto snapshot = std::make_shared<const MapperSnapshot>(
        snapshot_build(std::move(areas), nullptr, nullptr, nullptr));
    const AreaSet listing = {area_id(1), area_id(2), area_id(3), area_id(4), area_id(5)};
    const AreaSet refetched = {area_id(3)};
    const AreaSet deferred = {area_id(4)};
    const AreaSet gone = {gone_area};
    const AreaSet none;

    const auto found = [&](const AreaSet& listed, const AreaSet& vanished) {
        // A new search for each call, since relink_candidates_next advances it until it returns
        // null.
        RelinkCandidates candidates(snapshot);
        std::set<std::uint8_t> ids;
        while (SharedAreaIndex index =
                   relink_candidates_next(candidates, {listed, refetched, deferred, vanished})) {
            // The last id byte holds the small number the area was made from, which keeps the
            // expected sets readable.
            ids.insert(index->id.bytes[15]);
        }
        return ids;
    };
    EXPECT_EQ(found(listing, gone), (std::set<std::uint8_t>{1, 2}));
    // Area 8 is still not loaded here, but a link to it counts only once it is named as gone, so
    // area 2 drops out.
    EXPECT_EQ(found(listing, none), (std::set<std::uint8_t>{1}));
    // An area outside the listing is not offered, whatever its links are.
    EXPECT_TRUE(found(none, gone).empty());
}

} // namespace
} // namespace tarvex_maps::model
