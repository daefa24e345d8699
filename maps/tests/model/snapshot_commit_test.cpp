/*
 * Checks that a snapshot kept up by single commits holds the same lookups as one built afresh from
 * its areas. expect_as_built is the centre: it rebuilds from the snapshot's own areas and sets,
 * turns both sides into sorted containers that compare by value, and checks the incoming routes
 * against a walk over the exits. The random tests feed it areas with few distinct texts, ids and
 * room numbers, so lists are long and clashes common. One seeded engine is passed through the
 * generators, so adding or removing a draw changes the steps after it.
 */
#include "mapper/mapper_harness.hpp"
#include "model/mapper_snapshot.hpp"
#include "model/route_cell.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace tarvex_maps::model {

namespace map = tarvex_cloud::map;
namespace {

using mapper::testing::area_id;
using mapper::testing::area_of;

using Listed = std::vector<std::pair<map::AreaId, const IndexedRoom*>>;

// A list map as sorted lists per key text, after checking what a build promises of each list
// (own areas' rooms first) and of each key (it names a room it lists).
template <typename Map, typename TextOf>
std::map<std::string, Listed> lists_of(const Map& map, const MapperSnapshot& snapshot,
                                       TextOf room_text) {
    std::map<std::string, Listed> lists;
    for (const auto& [key, list] : map) {
        const std::string view(key.text());
        EXPECT_FALSE(list.empty()) << view;
        bool others = false;
        bool viewed = false;
        Listed sorted;
        for (const AreaRoom& entry : list) {
            const bool own = snapshot.own_areas.contains(entry.area_id);
            // Once a room of another's area has been seen, no own room may follow it. This has to
            // be checked before the sort below, which drops the list's order.
            EXPECT_FALSE(own && others) << "an own room after another's under " << view;
            others = others || !own;
            viewed = viewed || key.held_by(*entry.room);
            EXPECT_EQ(room_text(*entry.room), view);
            sorted.emplace_back(entry.area_id, entry.room);
        }
        // The key only views a text that a room holds, so that room has to be in the list: a key
        // left on a replaced room would depend on an object the list no longer keeps.
        EXPECT_TRUE(viewed) << "the key " << view << " views no listed room";
        std::ranges::sort(sorted);
        // A second key with the same text would fail here instead of quietly overwriting the first
        // list.
        EXPECT_TRUE(lists.emplace(std::string(view), std::move(sorted)).second);
    }
    return lists;
}

std::string exits_key(const TextAndExits& key) {
    // The mask goes first because it is all digits, so the first bar ends it whatever the text
    // contains: mask 2 with the text "T1|x" gives "2|T1|x".
    return std::to_string(key.visible_exits) + "|" + std::string(key.text.text());
}

// Each external id's rooms, the chosen one and the others together, after checking the chosen
// one is an own room whenever one of them is (when `prefer_own`).
std::map<std::string, std::vector<map::RoomKey>> ids_of(const RoomByExternalId& chosen,
                                                        const RoomsByExternalId& more,
                                                        const MapperSnapshot& snapshot,
                                                        bool prefer_own) {
    std::map<std::string, std::vector<map::RoomKey>> ids;
    for (const auto& entry : chosen) {
        ids[std::string(entry.first.id())].push_back(external_id_room_key(entry));
    }
    for (const auto& [key, list] : more) {
        const std::string_view id = key.id();
        EXPECT_TRUE(chosen.contains(id)) << "more rooms of " << id << " but none chosen";
        bool named = false;
        for (const AreaRoom& entry : list) {
            EXPECT_EQ(*entry.room->external_id, id);
            // The chosen room may not be listed again among the others, or the id's merged list
            // would count it twice.
            EXPECT_NE(entry.room, chosen.find(id)->first.room) << id;
            // As with the text lists, the key has to name one of the rooms listed under it.
            named = named || entry.room == key.room;
            ids[std::string(id)].push_back({entry.area_id, entry.room->room_number});
            if (prefer_own && snapshot.own_areas.contains(entry.area_id)) {
                EXPECT_TRUE(snapshot.own_areas.contains(chosen.find(id)->second)) << id;
            }
        }
        EXPECT_TRUE(named) << id;
    }
    // Only the sorted union is compared. Two snapshots may choose different rooms for an id and
    // still match, as long as the rooms together are the same.
    for (auto& [id, keys] : ids) {
        std::ranges::sort(keys);
    }
    return ids;
}

// Each room's rooms with exits into it, by the index and by a walk over every exit.
using Incoming = std::map<map::RoomKey, std::map<map::RoomKey, std::uint32_t>>;

Incoming incoming_of(const MapperSnapshot& snapshot) {
    Incoming incoming;
    for (const auto& [to, sources] : snapshot.routes->incoming()) {
        // A target that has lost its last source must be gone from the index, not kept with an
        // empty list.
        EXPECT_TRUE(sources && !sources->empty());
        // The sources are read through snapshot_incoming and not from the entry at hand, so the
        // lookup callers use is checked along with the index.
        for (const IncomingSource& source : snapshot_incoming(snapshot, to)) {
            EXPECT_GT(source.rooms, 0U);
            // A source room key appears once per target, its count holding the rooms that share
            // the key.
            EXPECT_TRUE(incoming[to].emplace(source.room, source.rooms).second);
        }
    }
    return incoming;
}

Incoming incoming_walked(const MapperSnapshot& snapshot) {
    Incoming incoming;
    // Disabled areas are walked too: switching an area off leaves its exits in the routes.
    for (const auto& [id, index] : snapshot.areas) {
        for (const SharedRoom& room : index->rooms) {
            // The set makes two exits from one room into the same target count once, while two
            // rooms sharing a number both count under their one key. If area 1 has two rooms
            // numbered 3, each with two exits into the same room, the count for that pair is 2,
            // not 4.
            std::set<map::RoomKey> targets;
            for (const IndexedExit& exit : room->exits) {
                // Both halves of the target are read unchecked, so this walk is only for areas
                // whose exits all name an area and a room, as those of random_indexed_room do.
                targets.insert({*exit.to_area_id, *exit.to_room_number});
            }
            for (const map::RoomKey& to : targets) {
                ++incoming[to][{id, room->room_number}];
            }
        }
    }
    return incoming;
}

void expect_as_built(const MapperSnapshot& snapshot) {
    // The build gets the same areas and sets, so any difference comes from how the lookups were
    // kept and not from what they were made of.
    const MapperSnapshot built =
        snapshot_build(snapshot.areas, snapshot.disabled_areas, snapshot.scoped_out_atlases,
                       snapshot.scoped_out_areas);
    EXPECT_EQ(snapshot.own_areas, built.own_areas);
    const auto search = [](const IndexedRoom& room) { return room_search_text(room); };
    const auto title = [](const IndexedRoom& room) { return room.title(); };
    const auto description = [](const IndexedRoom& room) { return room.description(); };
    EXPECT_EQ(lists_of(snapshot.rooms_by_text, snapshot, search),
              lists_of(built.rooms_by_text, built, search));
    EXPECT_EQ(lists_of(snapshot.rooms_by_title, snapshot, title),
              lists_of(built.rooms_by_title, built, title));
    EXPECT_EQ(lists_of(snapshot.rooms_by_description, snapshot, description),
              lists_of(built.rooms_by_description, built, description));
    // Keyed by text and mask together; the key text is checked by the lists above.
    std::map<std::string, Listed> by_exits;
    std::map<std::string, Listed> built_by_exits;
    // Both snapshots go through the same loop, so the rules for the keys are checked on the build
    // as well as on the commits.
    for (const auto& [out, map] : {std::pair{&by_exits, &snapshot.rooms_by_text_and_exits},
                                   std::pair{&built_by_exits, &built.rooms_by_text_and_exits}}) {
        for (const auto& [key, list] : *map) {
            Listed sorted;
            bool viewed = false;
            for (const AreaRoom& entry : list) {
                EXPECT_EQ(entry.room->visible_exits, key.visible_exits);
                EXPECT_EQ(room_search_text(*entry.room), key.text.text());
                viewed = viewed || key.text.held_by(*entry.room);
                sorted.emplace_back(entry.area_id, entry.room);
            }
            EXPECT_TRUE(viewed) << "the key " << exits_key(key) << " views no listed room";
            std::ranges::sort(sorted);
            (*out)[exits_key(key)] = std::move(sorted);
        }
    }
    EXPECT_EQ(by_exits, built_by_exits);
    EXPECT_EQ(
        ids_of(snapshot.room_by_external_id, snapshot.more_rooms_by_external_id, snapshot, true),
        ids_of(built.room_by_external_id, built.more_rooms_by_external_id, built, true));
    // No own room has to be chosen in these maps, so that check is turned off for both sides.
    EXPECT_EQ(ids_of(snapshot.foreign_room_by_external_id,
                     snapshot.more_foreign_rooms_by_external_id, snapshot, false),
              ids_of(built.foreign_room_by_external_id, built.more_foreign_rooms_by_external_id,
                     built, false));
    std::map<map::RoomKey, const IndexedRoom*> by_key;
    std::map<map::RoomKey, const IndexedRoom*> built_by_key;
    for (const auto& [key, room] : snapshot.rooms_by_key) {
        by_key.emplace(key, room);
    }
    for (const auto& [key, room] : built.rooms_by_key) {
        built_by_key.emplace(key, room);
    }
    // When rooms of an area share a number, the key leads to one of them, and the compared
    // addresses require commits and build to settle on the same one.
    EXPECT_EQ(by_key, built_by_key);
    // Both snapshots hold the same areas, so one walk serves as the expected routes for each.
    const Incoming walked = incoming_walked(snapshot);
    EXPECT_EQ(incoming_of(snapshot), walked);
    EXPECT_EQ(incoming_of(built), walked);
}

// Area ids run from 1 to this number. The id 100 lies outside that range and is used for the
// atlas.
constexpr int kCommitAreas = 6;

// Few distinct texts, so lists hold many rooms from several areas.
IndexedRoom random_indexed_room(std::mt19937& random, RoomNumber number) {
    IndexedRoom room = new_indexed_room(number);
    // Four titles with four descriptions, the empty one half of the time, make at most 16 search
    // texts, and the three masks make at most 48 keys of text and exits.
    const std::string title = "T" + std::to_string(random() % 4);
    room.texts = RoomTexts(title, random() % 2 == 0 ? "" : "D" + std::to_string(random() % 3));
    room.visible_exits = static_cast<std::uint16_t>(random() % 3);
    // About a third of the rooms have no external id, and the others share eight, so most ids end
    // up with several rooms.
    if (random() % 3 != 0) room.external_id = "x" + std::to_string(random() % 8);
    // Exits into rooms of any area, now and then two into one room.
    for (std::uint32_t n = random() % 4; n > 0; --n) {
        IndexedExit exit;
        // The target need not exist. An exit into an area that is not loaded still belongs in the
        // routes, and the walk counts it as well.
        exit.to_area_id = area_id(static_cast<std::uint8_t>(random() % kCommitAreas + 1));
        exit.to_room_number = static_cast<RoomNumber>(random() % 6);
        room.exits.push_back(std::move(exit));
    }
    return room;
}

// An area of `count` rooms numbered below `numbers`, so that now and then two share a number.
SharedAreaIndex random_area(std::mt19937& random, const map::AreaId& id, int count,
                            RoomNumber numbers) {
    map::AreaWithDetails record = area_of(id, {});
    // Access decides whose area it is, and atlas 100 is the one the scoped-out sets in these tests
    // name, so both vary from area to area.
    if (random() % 2 == 0) record.area.access = mapper::testing::shared_access();
    if (random() % 3 == 0) record.area.atlas_id = area_id(100);
    AreaIndex index = area_index_build(std::move(record));
    RoomsByNumber by_number;
    std::vector<SharedRoom> rooms;
    for (int n = 0; n < count; ++n) {
        auto room = std::make_shared<const IndexedRoom>(random_indexed_room(
            random, static_cast<RoomNumber>(random() % static_cast<std::uint32_t>(numbers))));
        // The pointer is taken before the move below empties `room`; the object stays where it is,
        // owned by the list. When a number repeats, the map keeps the last room while the list
        // keeps them all.
        by_number.insert_or_assign(room->room_number, room.get());
        rooms.push_back(std::move(room));
    }
    return std::make_shared<const AreaIndex>(
        area_index_rebuild(index, std::move(by_number), std::move(rooms), numbers));
}

SharedAreaIndex random_area(std::mt19937& random, const map::AreaId& id) {
    // Zero to five rooms are numbered 0 to 4, so an area can be empty. Five rooms get five
    // different numbers in only 120 of 3125 draws, which makes shared numbers the usual case for a
    // full area.
    return random_area(random, id, static_cast<int>(random() % 6), 5);
}

SharedAreaSet random_set(std::mt19937& random) {
    AreaSet set;
    for (int n = 1; n <= kCommitAreas; ++n) {
        // Each area is in the set with a chance of one in four, so the set can also be empty.
        if (random() % 4 == 0) set.insert(area_id(static_cast<std::uint8_t>(n)));
    }
    return std::make_shared<const AreaSet>(std::move(set));
}

TEST(MapperCommit, KeepsEveryMapAsABuildWouldAcrossRandomChanges) {
    std::mt19937 random(20261221);
    MapperSnapshot snapshot = snapshot_build({}, nullptr, nullptr, nullptr);
    // Earlier snapshots share nodes with later ones; no later commit may change them.
    std::vector<MapperSnapshot> kept;
    for (int step = 0; step < 1500; ++step) {
        // The area may or may not be loaded. Cases 0 and 1 take it either way, so areas are added,
        // replaced, removed, and removed when absent; the cases from 3 on do nothing without a
        // loaded one.
        const map::AreaId id = area_id(static_cast<std::uint8_t>(random() % kCommitAreas + 1));
        // This points into the current snapshot's areas, so a case must finish reading it before
        // it assigns `snapshot`.
        const auto loaded = snapshot.areas.find(id);
        switch (random() % 8) {
        case 0:
            snapshot = mapper_commit(snapshot, id, random_area(random, id));
            break;
        case 1:
            snapshot = snapshot_without_area(snapshot, id);
            break;
        case 2: {
            SharedAreaSet atlases = random() % 2 == 0
                                        ? empty_area_set()
                                        : std::make_shared<const AreaSet>(AreaSet{area_id(100)});
            snapshot = snapshot_with_sets(snapshot, random_set(random), std::move(atlases),
                                          random_set(random));
            break;
        }
        case 3:
            if (loaded == snapshot.areas.end()) break;
            {
                // Ownership or atlas changes move every room of the area.
                AreaIndex changed = clone_area_index(*loaded->second);
                if (random() % 2 == 0) {
                    changed.access = changed.access
                                         ? std::nullopt
                                         : std::optional(mapper::testing::shared_access());
                } else {
                    changed.atlas_id =
                        changed.atlas_id ? std::nullopt : std::optional<map::AtlasId>(area_id(100));
                }
                snapshot = mapper_commit(snapshot, id, std::make_shared<const AreaIndex>(changed));
            }
            break;
        // Draws 4 to 7 all land here, so half of the draws are single room writes.
        default:
            if (loaded == snapshot.areas.end()) break;
            {
                // One room written: replaced, or new.
                const auto number = static_cast<RoomNumber>(random() % 6);
                snapshot = mapper_commit(
                    snapshot, id,
                    std::make_shared<const AreaIndex>(area_index_replace_room(
                        *loaded->second, number,
                        std::make_shared<const IndexedRoom>(random_indexed_room(random, number)))));
            }
            break;
        }
        // A check rebuilds the whole snapshot, so only every tenth step gets one, and then each
        // step from 1451 to 1499.
        if (step % 10 == 0 || step > 1450) {
            SCOPED_TRACE(step);
            expect_as_built(snapshot);
            // Later steps grow from this snapshot, so going on would only repeat the same failure.
            if (HasFailure()) return;
        }
        // Steps 50, 150 and so on up to 1450 are kept, fifteen snapshots in all.
        if (step % 100 == 50) kept.push_back(snapshot);
    }
    // These are checked only after the last step, when every commit has had the chance to disturb
    // a node they share.
    for (const MapperSnapshot& earlier : kept) {
        expect_as_built(earlier);
    }
}

// A load's snapshot, built from the areas of the snapshot its build began at and the areas it
// read, meets a snapshot that writers published meanwhile: their areas, deletions and sets win
// over what the build saw, the areas only the load read stay, and nothing is built again.
TEST(MapperCommit, ALoadsBuildCaughtUpWithLaterWritesKeepsThemAndIsNotBuiltAgain) {
    std::mt19937 random(20261227);
    const auto id = [](int n) { return area_id(static_cast<std::uint8_t>(n)); };
    AreaMap at_build;
    for (int n = 1; n <= 3; ++n)
        at_build.insert_or_assign(id(n), random_area(random, id(n), 4, 5));
    const MapperSnapshot from = snapshot_build(at_build, nullptr, nullptr, nullptr);
    AreaMap with_loaded = at_build;
    const SharedAreaIndex only_loaded = random_area(random, id(5), 4, 5);
    with_loaded.insert_or_assign(id(4), random_area(random, id(4), 4, 5));
    with_loaded.insert_or_assign(id(5), only_loaded);
    // The build holds areas 1 to 5 and knows nothing of the writes that follow.
    const MapperSnapshot built = snapshot_build(with_loaded, from.disabled_areas,
                                                from.scoped_out_atlases, from.scoped_out_areas);
    // Starting from areas 1 to 3, the writers replace 2, delete 3 and add 4 and 6. Area 4 thus
    // comes from the load and from a writer, with different rooms, and the writer's must win.
    MapperSnapshot to = mapper_commit(from, id(2), random_area(random, id(2), 4, 5));
    to = snapshot_without_area(to, id(3));
    to = mapper_commit(to, id(4), random_area(random, id(4), 4, 5));
    to = mapper_commit(to, id(6), random_area(random, id(6), 4, 5));
    to = snapshot_with_sets(to, std::make_shared<const AreaSet>(AreaSet{id(1)}),
                            to.scoped_out_atlases, std::make_shared<const AreaSet>(AreaSet{id(6)}));

    // The counter is read around the catch-up alone, because expect_as_built below makes a build
    // of its own.
    const std::uint64_t builds = snapshot_builds();
    const MapperSnapshot caught = snapshot_catch_up(built, from, to);
    EXPECT_EQ(snapshot_builds(), builds);
    // Areas 1, 2, 4, 5 and 6 remain. The build still had 3, so the catch-up has to take it out.
    EXPECT_EQ(caught.areas.size(), 5U);
    for (const int n : {1, 2, 4, 6}) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(caught.areas.contains(id(n)));
        // The entries are shared pointers and compare by address: the writer's own area has to be
        // carried over, not an equal copy.
        EXPECT_EQ(caught.areas.at(id(n)), to.areas.at(id(n)));
    }
    EXPECT_FALSE(caught.areas.contains(id(3)));
    EXPECT_EQ(caught.areas.at(id(5)), only_loaded);
    EXPECT_EQ(caught.disabled_areas, to.disabled_areas);
    EXPECT_EQ(caught.scoped_out_areas, to.scoped_out_areas);
    expect_as_built(caught);
}

// A write that leaves a room's texts as they were keeps the room where it stood in each list,
// the key following it when it named the old room; an earlier snapshot keeps the old room.
TEST(MapperCommit, AWriteThatKeepsTheTextsKeepsTheRoomsPlaceInItsLists) {
    const map::AreaId id = area_id(1);
    std::vector<map::RoomWithDetails> records;
    for (const std::int32_t number : {1, 2, 3}) {
        records.push_back(mapper::testing::room(number, {}, "Corridor"));
        records.back().external_id = "shared";
    }
    const MapperSnapshot before = mapper_commit(
        snapshot_build({}, nullptr, nullptr, nullptr), id,
        std::make_shared<const AreaIndex>(area_index_build(area_of(id, std::move(records)))));
    // Title, description and search text alike: the three rooms share all three.
    const auto listed = [](const MapperSnapshot& snapshot) {
        // Three lists of three rooms give nine entries: 0 to 2 by title, 3 to 5 by description and
        // 6 to 8 by search text. The order is kept as listed, since places are what this test is
        // about.
        std::vector<const IndexedRoom*> rooms;
        for (const RoomList* list :
             {&snapshot.rooms_by_title.at("Corridor"), &snapshot.rooms_by_description.at(""),
              &snapshot.rooms_by_text.at("Corridor\r\n")}) {
            for (const AreaRoom& entry : *list)
                rooms.push_back(entry.room);
        }
        return rooms;
    };
    const std::vector<const IndexedRoom*> old_rooms = listed(before);
    ASSERT_EQ(old_rooms.size(), 9U);
    const AreaIndex& area = *before.areas.at(id);
    // Each round writes onto `before` again, so the second write does not build on the first.
    for (const std::size_t at : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(at);
        const RoomNumber number = old_rooms[at]->room_number;
        IndexedRoom written = *area_find_room(area, number);
        // Only a property changes. The title and description stay equal, which is the condition
        // for keeping the room's place.
        written.edit_extras([](RoomExtras& extras) { set_property(extras.properties, "a", "b"); });
        const auto room = std::make_shared<const IndexedRoom>(std::move(written));
        const MapperSnapshot after = mapper_commit(
            before, id,
            std::make_shared<const AreaIndex>(area_index_replace_room(area, number, room)));
        std::vector<const IndexedRoom*> expected = old_rooms;
        // Taken by reference so that the exchange lands in `expected`. The old room stands once in
        // each list, so three of the nine entries change.
        for (const IndexedRoom*& held : expected) {
            if (held == old_rooms[at]) held = room.get();
        }
        EXPECT_EQ(listed(after), expected);
        EXPECT_EQ(listed(before), old_rooms);
        expect_as_built(after);
        expect_as_built(before);
    }
}

// A map large enough for a build to fill its search maps side by side: the same maps as its
// commits kept, and every list in the order of one walk over the areas, own rooms first.
TEST(MapperCommit, ABigMapBuildsAsItsCommitsAndListsRoomsInTheOrderOfOneWalk) {
    std::mt19937 random(20261219);
    const auto set_of = [](std::initializer_list<std::uint8_t> ids) {
        AreaSet set;
        for (const std::uint8_t id : ids)
            set.insert(area_id(id));
        return std::make_shared<const AreaSet>(std::move(set));
    };
    MapperSnapshot snapshot = snapshot_build({}, set_of({2}), set_of({100}), set_of({3}));
    for (int n = 1; n <= kCommitAreas; ++n) {
        const map::AreaId id = area_id(static_cast<std::uint8_t>(n));
        // Each area draws 1000 rooms from 1100 numbers, so plenty of rooms share a number here as
        // well.
        snapshot = mapper_commit(snapshot, id, random_area(random, id, 1000, 1100));
    }
    expect_as_built(snapshot);

    // Order is asked only of a fresh build. The comparison with the commits' lists above sorts
    // them first and says nothing about it.
    const MapperSnapshot built =
        snapshot_build(snapshot.areas, snapshot.disabled_areas, snapshot.scoped_out_atlases,
                       snapshot.scoped_out_areas);
    using Walked = std::map<std::string, std::pair<Listed, Listed>>;
    Walked by_title;
    Walked by_text;
    std::size_t searchable = 0;
    for (const auto& [id, index] : built.areas) {
        // Rooms of a disabled area belong in no search list, so the walk leaves them out.
        if (snapshot_area_disabled(built, id)) continue;
        const bool own = built.own_areas.contains(id);
        for (const SharedRoom& room : index->rooms) {
            ++searchable;
            auto& title = by_title[std::string(room->title())];
            (own ? title.first : title.second).emplace_back(id, room.get());
            auto& text = by_text[std::string(room_search_text(*room))];
            (own ? text.first : text.second).emplace_back(id, room.get());
        }
    }
    // Every area holds 1000 rooms, so more than 1000 means that at least two areas passed the
    // check above. With just one, the order across areas would go untested.
    ASSERT_GT(searchable, 1000U);
    // The walk is taken by value because the own lists are extended in place. The sizes are
    // compared first, before looking up an unknown key could add an entry; such a key then fails
    // against an empty list.
    const auto expect_walk_order = [](const RoomsByText& map, Walked walked) {
        EXPECT_EQ(map.size(), walked.size());
        for (const auto& [key, list] : map) {
            auto& [own, others] = walked[std::string(key.text())];
            // Own rooms come first and the others after them, each group in walk order. If the
            // walk meets areas 1, 4 and 5 and only 4 is own, the list must run 4, 1, 5.
            own.insert(own.end(), others.begin(), others.end());
            Listed listed;
            for (const AreaRoom& entry : list)
                listed.emplace_back(entry.area_id, entry.room);
            EXPECT_EQ(listed, own) << key.text();
        }
    };
    expect_walk_order(built.rooms_by_title, by_title);
    expect_walk_order(built.rooms_by_text, by_text);
}

} // namespace
} // namespace tarvex_maps::model
