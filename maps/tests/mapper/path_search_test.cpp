/*
 * Checks route searches over rooms joined by weighted exits, in areas that can be the mapper's
 * own, shared or switched off. The small tests build a fixed snapshot and compare exact room
 * numbers, with each path search run plainly and again aimed by the route index. The random tests
 * compare costs with a separate Dijkstra, since one pair of rooms can have several cheapest
 * routes. The last tests write through a Mapper held by a harness, then fetch the new snapshot and
 * look at whether its route index was kept, derived or built anew.
 */
#include "mapper/path_search.hpp"

#include "mapper/mapper_harness.hpp"

#include <gtest/gtest.h>
#include <queue>

#include <functional>
#include <limits>
#include <map>
#include <random>

namespace tarvex_maps::mapper {

namespace map = tarvex_cloud::map;
namespace {

using map::Direction;
using testing::area_id;
using testing::area_of;
using testing::exit_id;
using testing::exit_to;
using testing::room;
using testing::shared_access;

model::SharedAreaIndex area_index_of(map::AreaWithDetails area) {
    return std::make_shared<const model::AreaIndex>(model::area_index_build(std::move(area)));
}

// Areas named in `disabled` are still indexed in full; only the snapshot's set of disabled areas
// tells a search to pass them by.
model::MapperSnapshot snapshot_of(std::vector<map::AreaWithDetails> areas,
                                  std::initializer_list<map::AreaId> disabled = {}) {
    model::AreaMap map;
    for (map::AreaWithDetails& area : areas) {
        // The id is read before the area is moved from. Within one emplace call the two arguments
        // could be evaluated in either order.
        const map::AreaId id = area.area.id;
        map.emplace(id, area_index_of(std::move(area)));
    }
    return model::snapshot_build(std::move(map), std::make_shared<const model::AreaSet>(disabled),
                                 nullptr, nullptr);
}

// Drops the area of each step, so a route through several areas can show the same number twice in
// a row. No route comes back as an empty list.
std::vector<std::int32_t> numbers_of(const std::optional<std::vector<map::RoomKey>>& route) {
    std::vector<std::int32_t> numbers;
    if (!route) return numbers;
    for (const map::RoomKey& key : *route) {
        numbers.push_back(key.room_number);
    }
    return numbers;
}

// The plain search's route; the search aimed by the route index must find the same.
std::optional<std::vector<map::RoomKey>> find_both(const model::MapperSnapshot& snapshot,
                                                   const map::RoomKey& start,
                                                   const map::RoomKey& target) {
    // A null index selects the plain search, which is the reference here.
    PathSearchStats plain_stats;
    auto plain = mapper_find_path_counted(snapshot, start, target, plain_stats, nullptr);
    const std::shared_ptr<const model::RouteIndex> index =
        model::snapshot_route_index_now(snapshot);
    PathSearchStats aimed_stats;
    const auto aimed = mapper_find_path_counted(snapshot, start, target, aimed_stats, index.get());
    // Whole routes are compared, not costs, so a map used with this helper needs both searches to
    // settle ties alike. Random maps go through expect_oracle_cost instead, which allows different
    // routes of equal cost.
    EXPECT_EQ(aimed, plain);
    // The index may only save work: an aimed search that expands more rooms than the plain one
    // fails even when its route is right.
    EXPECT_LE(aimed_stats.rooms_expanded, plain_stats.rooms_expanded);
    return plain;
}

// Areas built without an access argument count as own, so exits into this one cost their plain
// weight.
const map::AreaId kOwn = area_id(1);

// The snapshot holds no areas at all. A start that is also the target needs no room to exist,
// while two different unknown rooms have no route between them.
TEST(MapperFindPath, StartEqualToTargetIsOneStepEvenWithoutARoom) {
    const model::MapperSnapshot empty = snapshot_of({});
    EXPECT_EQ(numbers_of(find_both(empty, {kOwn, 42}, {kOwn, 42})),
              (std::vector<std::int32_t>{42}));
    EXPECT_FALSE(find_both(empty, {kOwn, 1}, {kOwn, 2}).has_value());
}

// Room 2 is reached at cost 1 and offers room 4 at 1 + 2 = 3. Room 3 follows at cost 2 and offers
// 2 + 1 = 3, which is not cheaper and so must not replace the route through room 2.
TEST(MapperFindPath, OfEqualRoutesTheOneReachedFirstWins) {
    // A=1, B=2, C=3, D=4: A-B-D and A-C-D both cost 3.
    const model::MapperSnapshot snapshot = snapshot_of(
        {area_of(kOwn, {room(1, {exit_to(1, Direction::North, kOwn, 2, 1),
                                 exit_to(2, Direction::East, kOwn, 3, 2)}),
                        room(2, {exit_to(3, Direction::North, kOwn, 4, 2)}),
                        room(3, {exit_to(4, Direction::North, kOwn, 4, 1)}), room(4)})});
    EXPECT_EQ(numbers_of(find_both(snapshot, {kOwn, 1}, {kOwn, 4})),
              (std::vector<std::int32_t>{1, 2, 4}));
}

// The factor goes with the area an exit leads into. By way of the shared room the route costs 1 *
// 4 + 1 = 5, as the exit back into the own area counts once.
TEST(MapperFindPath, AnExitIntoASharedAreaCostsFourTimesItsWeight) {
    const map::AreaId shared = area_id(2);
    struct Case {
        float through_own;
        std::vector<std::int32_t> route;
    };
    // With 2 per exit the own route costs 4 and beats 5; with 3 it costs 6 and the shared room
    // wins. The middle 1 in the second route is that shared room.
    const Case kCases[] = {{2, {1, 2, 3}}, {3, {1, 1, 3}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.through_own);
        const model::MapperSnapshot snapshot = snapshot_of(
            {area_of(kOwn,
                     {room(1, {exit_to(1, Direction::North, kOwn, 2, c.through_own),
                               exit_to(2, Direction::East, shared, 1, 1)}),
                      room(2, {exit_to(3, Direction::North, kOwn, 3, c.through_own)}), room(3)}),
             area_of(shared, {room(1, {exit_to(4, Direction::North, kOwn, 3, 1)})},
                     shared_access())});
        EXPECT_EQ(numbers_of(find_both(snapshot, {kOwn, 1}, {kOwn, 3})), c.route);
    }
}

// An inactive area is open to a search only if it holds the start or the target, and then it may
// be left and entered again on the way.
TEST(MapperFindPath, InactiveAreasAreCrossedOnlyToReachTheStartOrTarget) {
    const map::AreaId middle = area_id(2);
    const map::AreaId far = area_id(3);
    // own 1 -> middle 1 -> far 1; own 2 -> far 2 directly.
    const auto build = [&](std::initializer_list<map::AreaId> disabled) {
        return snapshot_of(
            {area_of(kOwn, {room(1, {exit_to(1, Direction::North, middle, 1)}),
                            room(2, {exit_to(2, Direction::East, far, 2)})}),
             area_of(middle, {room(1, {exit_to(3, Direction::North, far, 1),
                                       exit_to(4, Direction::South, kOwn, 2)})}),
             area_of(far, {room(1), room(2, {exit_to(5, Direction::West, kOwn, 1)})})},
            disabled);
    };
    // Room 1 of the own area has no exit but the one into the middle area, which holds neither end
    // here, so nothing is reachable.
    const model::MapperSnapshot middle_off = build({middle});
    EXPECT_FALSE(find_both(middle_off, {kOwn, 1}, {far, 1}).has_value());
    // The far area is off but holds the target, so the direct exit from own room 2 may be taken.
    const model::MapperSnapshot far_off = build({far});
    EXPECT_EQ(numbers_of(find_both(far_off, {kOwn, 2}, {far, 2})),
              (std::vector<std::int32_t>{2, 2}));
    // From inside the inactive far area out and back in again.
    EXPECT_EQ(numbers_of(find_both(far_off, {far, 2}, {far, 1})),
              (std::vector<std::int32_t>{2, 1, 1, 1}));
}

// Door flags do not stop a search or make an exit dearer; only a missing destination removes it.
// Two exits between the same rooms compete by weight.
TEST(MapperFindPath, EveryExitWithARoomIsAnEdgeAndTheCheaperOfTwoWins) {
    map::Exit closed = exit_to(1, Direction::North, kOwn, 2);
    closed.is_closed = closed.is_locked = closed.is_hidden = closed.is_secret = true;
    map::Exit no_room = exit_to(2, Direction::East, kOwn, 3);
    // Without a room number this exit leads nowhere. If it still counted as a way to room 3, both
    // expected routes would skip room 2.
    no_room.to_room_number.reset();
    // From room 2, room 3 costs 2 by the cheaper of its two exits, and room 4 then costs 2 + 0.25
    // = 2.25. That beats the direct exit at 2.5, so a route already noted for room 4 has to be
    // replaced by a cheaper one found later.
    const model::MapperSnapshot snapshot = snapshot_of({area_of(
        kOwn,
        {room(1, {closed, no_room}),
         room(2, {exit_to(3, Direction::North, kOwn, 3, 5), exit_to(4, Direction::Up, kOwn, 3, 2),
                  exit_to(5, Direction::East, kOwn, 4, 2.5F)}),
         room(3, {exit_to(6, Direction::North, kOwn, 4, 0.25F)}), room(4)})});
    EXPECT_EQ(numbers_of(find_both(snapshot, {kOwn, 1}, {kOwn, 4})),
              (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(numbers_of(find_both(snapshot, {kOwn, 1}, {kOwn, 3})),
              (std::vector<std::int32_t>{1, 2, 3}));
}

// Room 2 is one step from the start and carries both tags; the room tagged only INN is two steps
// away, through room 9. Which one is found shows whether the excluded tag was applied.
TEST(MapperFindNearestTagged, FiltersByNormalisedTags) {
    map::RoomWithDetails inn = room(3);
    inn.tags = {"INN"};
    map::RoomWithDetails both = room(2);
    both.tags = {"INN", "SHOP"};
    const model::MapperSnapshot snapshot =
        snapshot_of({area_of(kOwn, {room(1, {exit_to(1, Direction::North, kOwn, 2),
                                             exit_to(2, Direction::East, kOwn, 9)}),
                                    both, room(9, {exit_to(3, Direction::North, kOwn, 3)}), inn})});
    const map::RoomKey start{kOwn, 1};
    struct Case {
        std::vector<std::string> all;
        std::vector<std::string> none;
        std::optional<std::int32_t> found;
    };
    // Query tags match regardless of case and outer spaces. A blank required tag finds nothing
    // rather than matching every room, a tag both required and excluded can never match, and with
    // no required tag the start itself, room 1, is already an answer.
    const Case kCases[] = {
        {{" inn "}, {}, 2},
        {{"inn"}, {"shop"}, 3},
        {{"   "}, {}, std::nullopt},
        {{"inn"}, {"INN"}, std::nullopt},
        {{}, {"inn"}, 1},
        {{"nowhere"}, {}, std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.all.empty() ? "" : c.all[0]);
        const auto found = mapper_find_nearest_tagged(snapshot, start, c.all, c.none);
        EXPECT_EQ(found ? std::optional(found->room_number) : std::nullopt, c.found);
    }
    // A destination that only an exit names carries no tags.
    const model::MapperSnapshot dangling =
        snapshot_of({area_of(kOwn, {room(1, {exit_to(1, Direction::North, kOwn, 5)})})});
    const std::vector<std::string> none = {"inn"};
    // An untagged room passes an exclude-only filter, as room 1 did above, but room 5 has no room
    // data and is not returned even though it is the start.
    EXPECT_EQ(mapper_find_nearest_tagged(dangling, {kOwn, 5}, {}, none), std::nullopt);
}

// A plain Dijkstra over the same edges: the cost of the cheapest route, or none.
std::optional<float> oracle_cost(const model::MapperSnapshot& snapshot, const map::RoomKey& start,
                                 const map::RoomKey& target) {
    // Cheapest cost known so far for each room. A room gets its entry no later than its first
    // place in the queue, so the lookup by popped node below finds an existing value.
    std::map<map::RoomKey, float> best{{start, 0.0F}};
    using Item = std::pair<float, map::RoomKey>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    queue.push({0.0F, start});
    while (!queue.empty()) {
        const auto [cost, node] = queue.top();
        queue.pop();
        // Weights are clamped to 0 or more, so costs leave the queue in rising order and the first
        // time the target comes out its cost is final.
        if (node == target) return cost;
        // A cheaper cost is pushed as a second item while the dearer one stays queued. Once the
        // cheaper has been handled, the old item is skipped here.
        if (cost > best[node]) continue;
        const auto room = snapshot.rooms_by_key.find(node);
        // A room named only by an exit can be reached, and can be the target, but has no exits to
        // follow.
        if (room == snapshot.rooms_by_key.end()) continue;
        for (const model::IndexedExit& exit : room->second->exits) {
            if (!exit.to_area_id || !exit.to_room_number) continue;
            const map::AreaId to = *exit.to_area_id;
            // The same rule the searches are tested for: a disabled area is entered only when the
            // start or the target lies in it.
            if (to != start.area_id && to != target.area_id && snapshot_area_disabled(snapshot, to))
                continue;
            // Negative weights count as 0. An exit of weight 2.5 costs 2.5 into an own area and 10
            // into any other.
            const float weight =
                std::max(exit.weight, 0.0F) * (snapshot.own_areas.contains(to) ? 1.0F : 4.0F);
            const map::RoomKey next{to, *exit.to_room_number};
            const auto known = best.find(next);
            // Equal costs are dropped as well. Otherwise a loop of exits with weight 0 would queue
            // its rooms again forever.
            if (known != best.end() && known->second <= cost + weight) continue;
            best[next] = cost + weight;
            queue.push({cost + weight, next});
        }
    }
    return std::nullopt;
}

// The cost of `route` taking the cheapest exit of each step.
float route_cost(const model::MapperSnapshot& snapshot, const std::vector<map::RoomKey>& route) {
    float total = 0;
    for (std::size_t i = 1; i < route.size(); ++i) {
        // A route lists rooms, not exits, so the cheapest exit that fits is assumed. If none joins
        // the two rooms the step stays infinite, and a route with a made-up step cannot match the
        // oracle's finite cost.
        float step = std::numeric_limits<float>::infinity();
        for (const model::IndexedExit& exit : snapshot.rooms_by_key.at(route[i - 1])->exits) {
            if (exit.to_area_id == route[i].area_id &&
                exit.to_room_number == route[i].room_number) {
                const float factor = snapshot.own_areas.contains(route[i].area_id) ? 1.0F : 4.0F;
                step = std::min(step, std::max(exit.weight, 0.0F) * factor);
            }
        }
        total += step;
    }
    return total;
}

constexpr int kAreas = 4;
constexpr int kRooms = 60;

// Four areas of 60 rooms, three exits each with weights from -0.5 to 10 in steps of 0.25
// (many routes cost the same), a fifth of them into another area; the fourth area shared.
std::vector<map::AreaWithDetails> random_areas(std::mt19937& random) {
    std::vector<map::AreaWithDetails> areas;
    std::uniform_int_distribution<int> pick_area(0, kAreas - 1);
    std::uniform_int_distribution<int> pick_room(0, kRooms - 1);
    // Quarters are exact in a float, and so are the sums along these routes, which lets the tests
    // compare costs for equality. The values below 0 exercise the clamping.
    std::uniform_int_distribution<int> quarter(-2, 40);
    std::uint8_t exit_number = 0;
    for (int a = 0; a < kAreas; ++a) {
        std::vector<map::RoomWithDetails> rooms;
        for (int r = 0; r < kRooms; ++r) {
            std::vector<map::Exit> exits;
            for (int e = 0; e < 3; ++e) {
                // The random pick can return `a` itself, so about 3 in 20 exits really leave their
                // area.
                const int to_area = random() % 5 == 0 ? pick_area(random) : a;
                map::Exit exit = exit_to(++exit_number, Direction::North, area_id(to_area + 1),
                                         pick_room(random), quarter(random) * 0.25F);
                // The 720 exits of a map overrun the 8-bit exit_number, which wraps. This byte
                // holds the room's index over all areas, at most 3 * 60 + 59 = 239, and so keeps
                // rooms with repeated numbers apart.
                exit.id.bytes[14] = static_cast<std::uint8_t>(a * kRooms + r);
                exits.push_back(exit);
            }
            rooms.push_back(room(r, std::move(exits)));
        }
        areas.push_back(area_of(area_id(a + 1), std::move(rooms),
                                a == 3 ? std::optional(shared_access()) : std::nullopt));
    }
    return areas;
}

// Draws from areas 1 to 4 and rooms 0 to 59. After writes have deleted rooms, the key may name one
// that no longer exists; callers have to cope with that.
map::RoomKey random_room(std::mt19937& random) {
    return {area_id(static_cast<std::uint8_t>(random() % kAreas + 1)),
            static_cast<std::int32_t>(random() % kRooms)};
}

// Both searches against the oracle: the same cost. (Of several cheapest routes the two may
// take different ones: the plain search's choice among equal costs is its queue's.) `aimed`
// is the snapshot's index, built by whichever path the caller chose.
void expect_oracle_cost(const model::MapperSnapshot& snapshot, const model::RouteIndex& aimed,
                        const map::RoomKey& start, const map::RoomKey& target) {
    const auto expected = oracle_cost(snapshot, start, target);
    PathSearchStats stats;
    const auto plain = mapper_find_path_counted(snapshot, start, target, stats, nullptr);
    const auto route = mapper_find_path_counted(snapshot, start, target, stats, &aimed);
    // The ASSERT lines guard the dereferences below. They leave only this function, so the caller
    // goes on with its next pair.
    ASSERT_EQ(route.has_value(), expected.has_value());
    ASSERT_EQ(plain.has_value(), expected.has_value());
    if (!route) return;
    EXPECT_EQ(route->front(), start);
    EXPECT_EQ(route->back(), target);
    // Costs are worked out afresh from the snapshot's exits, so a search cannot pass by reporting
    // a wrong total for its own route.
    EXPECT_EQ(route_cost(snapshot, *route), *expected);
    EXPECT_EQ(route_cost(snapshot, *plain), *expected);
}

TEST(MapperFindPath, CostsWhatAPlainDijkstraFindsOnSeededMaps) {
    std::mt19937 random(20261219);
    for (int map_number = 0; map_number < 20; ++map_number) {
        SCOPED_TRACE(map_number);
        // Even map numbers have area 3 switched off, odd ones have every area on. One index per
        // map serves all 30 pairs, including any that start or end in the disabled area.
        const model::MapperSnapshot snapshot =
            snapshot_of(random_areas(random), map_number % 2 == 0
                                                  ? std::initializer_list<map::AreaId>{area_id(3)}
                                                  : std::initializer_list<map::AreaId>{});
        const std::shared_ptr<const model::RouteIndex> index =
            model::snapshot_route_index_now(snapshot);
        for (int pair = 0; pair < 30; ++pair) {
            const map::RoomKey start = random_room(random);
            expect_oracle_cost(snapshot, *index, start, random_room(random));
        }
    }
}

// One random write through the mapper: most of them can make some route cheaper.
void random_write(Mapper& mapper, std::mt19937& random) {
    // Held until the write is done: `exit` below refers into this snapshot, and its id is passed
    // to calls that change the mapper's map.
    const model::SharedSnapshot snapshot = mapper.snapshot();
    const map::RoomKey from = random_room(random);
    const auto found = snapshot->rooms_by_key.find(from);
    // A deleted room or one without exits means no write this time; the caller's checks then run
    // on the unchanged map.
    if (found == snapshot->rooms_by_key.end() || found->second->exits.empty()) return;
    const model::IndexedExit& exit = found->second->exits[random() % found->second->exits.size()];
    switch (random() % 9) {
    case 6:
        mapper_upsert_room(mapper, from, {.title = "Renamed", .x = 3.0F});
        return;
    case 7:
        (void)mapper_create_room(mapper, from.area_id, {.title = "New"});
        return;
    case 8:
        // Takes the room's exits with it, and later picks of the same key may find no room.
        mapper_delete_room(mapper, from);
        return;
    case 0:
        // Weight 0 is the lowest an exit can cost, so this never makes a route dearer.
        mapper_set_exit(mapper, from, exit.id, {.weight = 0.0F});
        break;
    case 1:
    // Two of the nine values land here, so moved exits come up twice as often as each other kind
    // of write.
    case 2: {
        const map::RoomKey to = random_room(random);
        mapper_set_exit(mapper, from, exit.id,
                        {.to_area_id = to.area_id, .to_room_number = to.room_number});
        break;
    }
    case 3:
        mapper_delete_exit(mapper, from, exit.id);
        break;
    case 4:
        mapper_set_disabled_areas(mapper, random() % 2 == 0 ? model::AreaSet{from.area_id}
                                                            : model::AreaSet{});
        break;
    default:
        // Reached for 5. Against starting weights of at most 10, this raises most exits and lowers
        // a few.
        mapper_set_exit(mapper, from, exit.id, {.weight = 9.0F});
        break;
    }
}

TEST(MapperFindPath, OnlyWritesThatLeaveEveryRouteKeepTheRouteIndex) {
    struct Case {
        const char* write;
        std::function<void(Mapper&)> apply;
        // Whether the snapshot after the write still has the very same index object, not merely an
        // equal one.
        bool kept;
    };
    const map::RoomKey hall{kOwn, 1};
    // Each write meets a fresh map whose only exit leads from the hall to room 2 with weight 2.
    // Writes that leave destinations and weights alone keep the index, and so does switching an
    // area off, so a search has to take disabled areas from the snapshot. Setting weight 2 again
    // changes nothing and keeps it too.
    const std::vector<Case> cases = {
        {"title", [&](Mapper& m) { mapper_upsert_room(m, hall, {.title = "Hall"}); }, true},
        {"property", [&](Mapper& m) { mapper_set_room_property(m, hall, "seen", "yes"); }, true},
        {"tag", [&](Mapper& m) { mapper_add_room_tag(m, hall, "inn"); }, true},
        {"room without exits", [&](Mapper& m) { (void)mapper_create_room(m, kOwn, {}); }, true},
        {"secret marks",
         [&](Mapper& m) {
             mapper_set_secret_marks(
                 m, {.area_id = kOwn, .secret = true, .rooms = {1, 2}, .exits = {exit_id(1)}});
         },
         true},
        {"area switched off", [&](Mapper& m) { mapper_set_area_active(m, kOwn, false); }, true},
        {"same weight", [&](Mapper& m) { mapper_set_exit(m, hall, exit_id(1), {.weight = 2}); },
         true},
        {"lower weight", [&](Mapper& m) { mapper_set_exit(m, hall, exit_id(1), {.weight = 1}); },
         false},
        {"new destination",
         [&](Mapper& m) {
             mapper_set_exit(m, hall, exit_id(1), {.to_area_id = kOwn, .to_room_number = 3});
         },
         false},
        {"exit deleted", [&](Mapper& m) { mapper_delete_exit(m, hall, exit_id(1)); }, false},
        {"room with exits deleted", [&](Mapper& m) { mapper_delete_room(m, hall); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write);
        testing::MapperHarness harness;
        harness.put(
            area_of(kOwn, {room(1, {exit_to(1, Direction::North, kOwn, 2, 2)}), room(2), room(3)}));
        // Built before the write, so that there is an index to keep or lose.
        const std::shared_ptr<const model::RouteIndex> before =
            model::snapshot_route_index_now(*harness.snapshot());
        c.apply(harness.mapper());
        // Compares pointers. The plain getter is used because it can also return null, which
        // counts as not kept.
        EXPECT_EQ(model::snapshot_route_index(*harness.snapshot()) == before, c.kept);
    }
}

TEST(MapperFindPath, TheAimedSearchFollowsEveryWrite) {
    std::mt19937 random(20261220);
    for (int map_number = 0; map_number < 4; ++map_number) {
        SCOPED_TRACE(map_number);
        testing::MapperHarness harness;
        for (map::AreaWithDetails& area : random_areas(random)) {
            harness.put(std::move(area));
        }
        // Writes pile up on one map, so later rounds search a map shaped by all the earlier ones.
        for (int write = 0; write < 60; ++write) {
            SCOPED_TRACE(write);
            // An index ready for the map before the write, which must not serve after it.
            (void)model::snapshot_route_index_now(*harness.snapshot());
            random_write(harness.mapper(), random);
            // Index, oracle and searches all use this one snapshot, so their answers belong to the
            // same state of the map.
            const model::SharedSnapshot after = harness.snapshot();
            std::shared_ptr<const model::RouteIndex> index;
            if (write % 10 == 0) {
                // Built off this thread, as a search leaves it to be.
                ASSERT_TRUE(tarvex_testing::run_until(harness.io(), std::chrono::seconds(10), [&] {
                    // Null until an index is ready. run_until drives the harness's io while asking
                    // again, for up to ten seconds.
                    index = model::snapshot_route_index(*after);
                    return index != nullptr;
                }));
            } else {
                index = model::snapshot_route_index_now(*after);
            }
            for (int pair = 0; pair < 6; ++pair) {
                const map::RoomKey start = random_room(random);
                const map::RoomKey target = random_room(random);
                expect_oracle_cost(*after, *index, start, target);
                // The public search is given no index and has to choose its own way, yet must
                // reach the same cost.
                const auto route = mapper_find_path(*after, start, target);
                const auto expected = oracle_cost(*after, start, target);
                ASSERT_EQ(route.has_value(), expected.has_value());
                if (route) {
                    EXPECT_EQ(route_cost(*after, *route), *expected);
                }
            }
        }
    }
}

// A write's index comes from the one before it, not from a build: the new rooms and exits
// are in it at once. A shortcut that lowers the costs of too many rooms drops that
// landmark's side, and the routes stay the cheapest.
TEST(MapperFindPath, AWriteDerivesTheRouteIndexFromTheOneBefore) {
    // Hides the 60 of the random maps within this test.
    constexpr int kRooms = 50'000;
    std::vector<map::RoomWithDetails> corridor;
    for (int n = 0; n < kRooms; ++n) {
        std::vector<map::Exit> exits;
        // Both end rooms get a single exit, all others one each way.
        if (n + 1 < kRooms) exits.push_back(exit_to(1, Direction::East, kOwn, n + 1));
        if (n > 0) exits.push_back(exit_to(2, Direction::West, kOwn, n - 1));
        for (map::Exit& exit : exits) {
            // Every room reuses exit numbers 1 and 2, so the room number is spread over three
            // bytes to keep ids distinct. For 49,999, which is 0xC34F, they are 0x00, 0xC3 and
            // 0x4F.
            exit.id.bytes[1] = static_cast<std::uint8_t>(n >> 16);
            exit.id.bytes[2] = static_cast<std::uint8_t>(n >> 8);
            exit.id.bytes[3] = static_cast<std::uint8_t>(n);
        }
        corridor.push_back(room(n, std::move(exits)));
    }
    testing::MapperHarness harness;
    harness.put(area_of(kOwn, std::move(corridor)));
    const std::shared_ptr<const model::RouteIndex> built =
        model::snapshot_route_index_now(*harness.snapshot());
    // One bit per landmark, all of them set: with three landmarks the mask would be 0b111.
    ASSERT_EQ(built->valid_from, (1U << model::RouteIndex::kLandmarks) - 1);

    // A new room past the end, and the way to it.
    const auto created = mapper_create_room(harness.mapper(), kOwn, {.title = "Annex"});
    ASSERT_TRUE(created.has_value());
    const map::RoomKey last{kOwn, kRooms - 1};
    // The last room has just one exit, the one built towards room kRooms - 2. The write below
    // points it at the new room instead.
    const map::Uuid east = harness.snapshot()->rooms_by_key.at(last)->exits.front().id;
    mapper_set_exit(harness.mapper(), last, east,
                    {.to_area_id = kOwn, .to_room_number = created->room_number});
    const model::SharedSnapshot grown = harness.snapshot();
    // Deliberately not the `_now` variant, which would build an index if none had been derived and
    // so hide the failure.
    const auto derived = model::snapshot_route_index(*grown);
    ASSERT_NE(derived, nullptr); // at once, without a build
    EXPECT_EQ(derived->node_count(), built->node_count() + 1);
    EXPECT_EQ(built->node_count(), static_cast<std::size_t>(kRooms)); // the earlier one as it was
    expect_oracle_cost(*grown, *derived, {kOwn, kRooms - 2}, {kOwn, created->room_number});

    // Room 0 straight to the far end: half the corridor is suddenly near a landmark.
    const map::Uuid first_east = grown->rooms_by_key.at(map::RoomKey{kOwn, 0})->exits.front().id;
    // Room 0 has a single exit as well, so destination and weight of its only way out change in
    // one write.
    mapper_set_exit(harness.mapper(), {kOwn, 0}, first_east,
                    {.to_area_id = kOwn, .to_room_number = kRooms - 1, .weight = 1.0F});
    const model::SharedSnapshot cut = harness.snapshot();
    const auto shortcut = model::snapshot_route_index(*cut);
    ASSERT_NE(shortcut, nullptr);
    // The AND keeps a landmark's bit only if both of its sides are still valid, so losing either
    // side of one landmark is enough to differ from the full mask.
    EXPECT_NE(shortcut->valid_from & shortcut->valid_to, (1U << model::RouteIndex::kLandmarks) - 1);
    // Pairs from both halves and in both directions. A pair without a route passes too, as long as
    // both searches and the oracle agree on that.
    for (const auto& [start, target] : std::vector<std::pair<int, int>>{
             {0, kRooms - 10}, {3, kRooms / 2}, {kRooms - 3, 1}, {kRooms / 2, 2}}) {
        expect_oracle_cost(*cut, *shortcut, {kOwn, start}, {kOwn, target});
    }
}

} // namespace
} // namespace tarvex_maps::mapper
