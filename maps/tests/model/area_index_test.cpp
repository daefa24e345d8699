/*
 * Checks the index built from an area's rooms: its room list, maps by number, drawn lines, waiting
 * exits and two spatial trees. Small cases pin down single results, such as which exits merge into
 * one line. The larger tests run random writes, one by one or in batches, and compare the outcome
 * with a whole build, using helpers that turn an index into comparable text. Some helpers name
 * rooms by address and suit indexes sharing room objects; others name them by place and suit
 * separate builds. Versions that a write started from must stay unchanged.
 */
#include "model/area_index.hpp"

#include "mapper/mapper_harness.hpp"
#include "model/area_index_batch.hpp"
#include "model/area_trees.hpp"
#include "variant/overloaded.hpp"

#include <boost/geometry/algorithms/covered_by.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace tarvex_maps::model {

namespace map = tarvex_cloud::map;
namespace {

using map::Direction;
using mapper::testing::area_id;
using mapper::testing::area_of;
using mapper::testing::exit_to;
using mapper::testing::room;

using mapper::testing::kArea;

std::string kind_of(const ExitEntry& entry) {
    constexpr const char* kNames[] = {"None",    "SelfLoop",    "OtherArea",
                                      "Unknown", "LevelChange", "SameLevel"};
    // The destination variant's index picks the name, so the names have to stand in the order of
    // its alternatives. An entry holding SameLevel has index 5 and reads the sixth name; an
    // alternative added or moved without the table would mislabel lines or read past its end.
    return kNames[entry.destination.index()];
}

struct Line {
    std::string kind;
    std::int32_t from;
    bool two_way;
    bool secret;
    friend bool operator==(const Line&, const Line&) = default;
};

std::vector<Line> lines_of(const AreaIndex& index) {
    std::vector<Line> lines;
    for (const ExitEntry& entry : index.exit_entries) {
        lines.push_back(
            {kind_of(entry), entry.from_room->room_number, entry.two_way, entry.secret});
    }
    return lines;
}

// Takes the exit by value, so a temporary can be wrapped inside an initializer list. The back
// direction is what lets two opposite exits pair up as one two-way line.
map::Exit with_back(map::Exit exit, Direction back) {
    exit.to_direction = back;
    return exit;
}

TEST(ExitEntriesBuild, ResolvesEachExitIntoItsLines) {
    // exit_to fills in a target area and room, so both are cleared before the exit is marked
    // unknown; otherwise it would still carry an area and a number.
    map::Exit unknown = exit_to(9, Direction::West, area_id(2), 1);
    unknown.to_area_id.reset();
    unknown.to_room_number.reset();
    unknown.to_unknown = true;
    map::RoomWithDetails secret_room = room(3);
    secret_room.is_secret = true;
    map::RoomWithDetails level_one = room(4);
    level_one.level = 1;
    map::Exit secret_exit = exit_to(10, Direction::In, area_id(2), 1);
    secret_exit.is_secret = true;

    struct Case {
        const char* name;
        std::vector<map::RoomWithDetails> rooms;
        std::vector<Line> lines;
    };
    // Where a pair merges, one line remains and it starts at the room listed first. Pairing needs
    // both exits to name the other's direction: north with back south against south with back
    // north gives one line, while dropping the second back direction leaves two.
    const Case kCases[] = {
        {"a pair naming each other's direction is one two-way line",
         {room(1, {with_back(exit_to(1, Direction::North, kArea, 2), Direction::South)}),
          room(2, {with_back(exit_to(2, Direction::South, kArea, 1), Direction::North)})},
         {{"SameLevel", 1, true, false}}},
        {"a way back without a direction gives two one-way lines",
         {room(1, {with_back(exit_to(1, Direction::North, kArea, 2), Direction::South)}),
          room(2, {exit_to(2, Direction::South, kArea, 1)})},
         {{"SameLevel", 1, false, false}, {"SameLevel", 2, false, false}}},
        {"a change of level is drawn on both levels",
         {room(1, {exit_to(1, Direction::Up, kArea, 4)}), level_one},
         {{"LevelChange", 1, false, false}, {"LevelChange", 4, false, false}}},
        {"a missing room of the own area is another area",
         {room(1, {exit_to(1, Direction::East, kArea, 99)})},
         {{"OtherArea", 1, false, false}}},
        {"an unknown destination without a token",
         {room(1, {unknown})},
         {{"Unknown", 1, false, false}}},
        {"an exit back into its room",
         {room(1, {exit_to(1, Direction::In, kArea, 1)})},
         {{"SelfLoop", 1, false, false}}},
        {"a secret destination room makes the line secret",
         {room(1, {exit_to(1, Direction::East, kArea, 3)}), secret_room},
         {{"SameLevel", 1, false, true}}},
        {"an unresolved exit is secret only when it is",
         {room(1, {exit_to(1, Direction::East, area_id(2), 1), secret_exit})},
         {{"OtherArea", 1, false, false}, {"OtherArea", 1, false, true}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const AreaIndex index = area_index_build(area_of(kArea, c.rooms));
        EXPECT_EQ(lines_of(index), c.lines);
        EXPECT_EQ(index.exit_tree->size(), c.lines.size());
    }
    const AreaIndex unknown_area = area_index_build(area_of(kArea, {room(1, {unknown})}));
    EXPECT_EQ(std::get<ExitEntry::Unknown>(unknown_area.exit_entries[0].destination).area_token,
              "");
}

// One exit up from room 1 makes both lines, although room 2 has no exit of its own. The first
// points at room 2's level and position, the second is its mirror: it starts on level 1, takes the
// exit's back direction as its own and leads to room 1.
TEST(ExitEntriesBuild, LevelChangeLinesPointAtTheOtherRoom) {
    map::RoomWithDetails up = room(2);
    up.level = 1;
    up.x = 5;
    up.y = 6;
    const AreaIndex index = area_index_build(area_of(
        kArea, {room(1, {with_back(exit_to(1, Direction::Up, kArea, 2), Direction::Down)}), up}));
    ASSERT_EQ(index.exit_entries.size(), 2U);
    const auto& first = std::get<ExitEntry::LevelChange>(index.exit_entries[0].destination);
    EXPECT_EQ(first.to_level, 1);
    EXPECT_EQ(first.to_x, 5);
    EXPECT_EQ(first.to_direction, Direction::Down);
    const ExitEntry& second = index.exit_entries[1];
    EXPECT_EQ(second.from_level, 1);
    EXPECT_EQ(second.from_direction, Direction::Down);
    EXPECT_EQ(std::get<ExitEntry::LevelChange>(second.destination).to_room->room_number, 1);
}

TEST(AreaIndexBuild, DerivesMaskSearchTextHighestNumberAndProperties) {
    map::Exit hidden = exit_to(2, Direction::East, kArea, 1);
    hidden.is_hidden = true;
    map::RoomWithDetails first = room(-5, {exit_to(1, Direction::North, kArea, -2), hidden,
                                           exit_to(3, Direction::Northwest, kArea, -2)});
    first.title = "A";
    // Both entries share one key, so a single property remains, holding the value of the later
    // one.
    first.properties = {{"kind", "old", false}, {"kind", "new", true}};
    const AreaIndex index = area_index_build(area_of(kArea, {first, room(-2)}));
    const IndexedRoom& indexed = *area_find_room(index, -5);
    // 513 is 512 + 1, two bits for the two visible exits, north and northwest. The hidden east
    // exit sets no bit.
    EXPECT_EQ(indexed.visible_exits, 513);
    // The search text is title, line break, description; the break stays even when there is no
    // description.
    EXPECT_EQ(room_search_text(indexed), "A\r\n");
    EXPECT_EQ(room_property_get(indexed, "kind"), "new");
    EXPECT_EQ(indexed.properties().size(), 1U);
    EXPECT_TRUE(index.has_secrets); // the later, secret property won
    // With rooms -5 and -2 the highest number is -2, so the search for it must not start from 0.
    // An area without rooms gives 0 instead.
    EXPECT_EQ(index.highest_room_number, -2);

    const AreaIndex empty = area_index_build(area_of(kArea, {}));
    EXPECT_EQ(empty.highest_room_number, 0);
    EXPECT_FALSE(empty.has_secrets);
    // An empty tree reports an inverted box, its low corner at the largest float and its high
    // corner at the most negative one. Growing that box by a point gives the point itself, but a
    // caller that takes it for a real extent gets nonsense.
    const MapBox bounds = empty.room_tree->bounds();
    EXPECT_EQ(bounds.min_corner().get<0>(), std::numeric_limits<float>::max());
    EXPECT_EQ(bounds.max_corner().get<1>(), -std::numeric_limits<float>::max());
}

TEST(AreaIndexBuild, RoomTreeAnswersTheVisibleRectangle) {
    std::vector<map::RoomWithDetails> rooms;
    for (int n = 0; n < 100; ++n) {
        map::RoomWithDetails record = room(n);
        // Room n stands at column n % 10 and row n / 10, so room 34 is at (4, 3). The rectangle
        // from (2.5, 2.5) to (4.5, 3.5) then covers columns 3 and 4 of row 3 alone.
        record.x = static_cast<float>(n % 10);
        record.y = static_cast<float>(n / 10);
        rooms.push_back(record);
    }
    const AreaIndex index = area_index_build(area_of(kArea, rooms));
    std::vector<RoomTree::value_type> found;
    index.room_tree->query(
        geometry::index::intersects(MapBox(MapPoint(2.5F, 2.5F), MapPoint(4.5F, 3.5F))),
        std::back_inserter(found));
    std::vector<std::int32_t> numbers;
    for (const auto& item : found) {
        numbers.push_back(item.second->room_number);
    }
    std::ranges::sort(numbers);
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{33, 34}));
}

TEST(AreaIndexReplaceRoom, NewRoomGoesLastAndRaisesTheHighestNumber) {
    const AreaIndex index = area_index_build(area_of(kArea, {room(1), room(2)}));
    const AreaIndex replaced =
        area_index_replace_room(index, 9, std::make_shared<const IndexedRoom>(new_indexed_room(9)));
    EXPECT_EQ(replaced.highest_room_number, 9);
    EXPECT_EQ(replaced.rooms.back()->room_number, 9);
    EXPECT_EQ(replaced.rev, index.rev + 1);
    EXPECT_EQ(replaced.rooms[0], index.rooms[0]); // unchanged rooms are shared
}

// A line in a form that compares whole: every field, and the rooms by address.
std::string line_text(const ExitEntry& entry) {
    // Rooms are written with their address as well as their number, so a line still pointing at a
    // replaced room differs from one pointing at the new object even when both have the same
    // number. Such text compares only between indexes that share their room objects.
    std::string text = kind_of(entry) + " " + std::to_string(entry.from_room->room_number) + "@" +
                       std::to_string(reinterpret_cast<std::uintptr_t>(entry.from_room)) + " " +
                       std::to_string(entry.from_level) + " " + std::to_string(entry.from_x) + "," +
                       std::to_string(entry.from_y) + " " +
                       std::to_string(static_cast<int>(entry.from_direction)) + " " +
                       std::to_string(static_cast<int>(entry.style)) + " " +
                       (entry.two_way ? "2" : "1") + (entry.secret ? "s" : "p");
    std::visit(tarvex_platform::variant::Overloaded{
                   [](const ExitEntry::None&) {}, [](const ExitEntry::SelfLoop&) {},
                   [&](const ExitEntry::OtherArea& other) {
                       text += " area " + std::to_string(other.area_id.bytes[15]);
                   },
                   [&](const ExitEntry::Unknown& unknown) {
                       text += " token " + std::string(unknown.area_token);
                   },
                   [&](const auto& to) {
                       // The generic lambda serves LevelChange and SameLevel, which both have the
                       // members it reads. The other kinds have overloads of their own, which win
                       // over a template on an equal match; an alternative added to the variant
                       // would land here and need the same members.
                       text += " to " + std::to_string(static_cast<int>(to.to_direction)) + " " +
                               std::to_string(to.to_x) + "," + std::to_string(to.to_y) + " @" +
                               std::to_string(reinterpret_cast<std::uintptr_t>(to.to_room));
                   }},
               entry.destination);
    return text;
}

// The multiset drops the order, since lines may end up in other places after a replacement than
// after a whole build, yet keeps repeats, so a line present twice by mistake is still noticed.
template <typename Entries> std::multiset<std::string> lines_as_set(const Entries& entries) {
    std::multiset<std::string> lines;
    for (const ExitEntry& entry : entries) {
        lines.insert(line_text(entry));
    }
    return lines;
}

// What an index holds, in a form that compares whole: its rooms in order and its lines.
struct IndexContents {
    std::vector<const IndexedRoom*> rooms;
    std::multiset<std::string> lines;
    friend bool operator==(const IndexContents&, const IndexContents&) = default;
};

IndexContents contents_of(const AreaIndex& index) {
    IndexContents contents;
    for (const SharedRoom& room : index.rooms) {
        contents.rooms.push_back(room.get());
    }
    contents.lines = lines_as_set(index.exit_entries);
    return contents;
}

// Random room replacements, each index checked against a whole build of its rooms; a few
// earlier versions are kept and must not change. Big areas span many tree blocks and leave
// holes in the room list.
TEST(AreaIndexReplaceRoom, KeepsTheLinesAndTreesAWholeBuildMakes) {
    struct Case {
        int rooms;
        int steps;
        int spread; // rooms stand on a spread x spread grid
        bool start_full;
    };
    // Twelve rooms over 3000 steps rewrite each number about 250 times on a grid of 25 spots, so
    // replaced rooms, shared places and merging pairs are frequent. The second case begins with
    // all 3000 rooms in place and rewrites a part of them.
    for (const Case c : {Case{12, 3000, 5, false}, Case{3000, 700, 120, true}}) {
        SCOPED_TRACE(c.rooms);
        std::mt19937 random(20261222);
        std::uint16_t next_exit = 0;
        // Targets run two past the largest room number: with 12 rooms they are 0 to 13, and 12 and
        // 13 never get a room. Exits to them stay without a target room, as do exits to numbers
        // that have no room yet.
        const auto random_exits = [&] {
            std::vector<IndexedExit> exits;
            const int count = static_cast<int>(random() % 4);
            for (int e = 0; e < count; ++e) {
                map::Exit exit = exit_to(0, static_cast<Direction>(random() % 6),
                                         random() % 6 == 0 ? area_id(2) : kArea,
                                         static_cast<std::int32_t>(random() % (c.rooms + 2)));
                // Every exit its own id, as storage gives them.
                ++next_exit;
                // The counter is split over two bytes, so exit 300 is stored as 1 and 44. Sixteen
                // bits are enough: 3000 steps of at most 3 exits each make no more than 9000 ids.
                exit.id.bytes[13] = static_cast<std::uint8_t>(next_exit >> 8);
                exit.id.bytes[14] = static_cast<std::uint8_t>(next_exit);
                // Ways back named often, so many pairs merge into two-way lines.
                if (random() % 3 != 0) exit.to_direction = static_cast<Direction>(random() % 6);
                if (random() % 8 == 0) exit.to_room_number.reset();
                if (random() % 10 == 0) exit.to_unknown = true;
                exit.is_secret = random() % 7 == 0;
                exits.push_back(normalize_exit(std::move(exit)));
            }
            return exits;
        };
        const auto place = [&] { return static_cast<float>(random() % c.spread); };
        std::vector<map::RoomWithDetails> records;
        for (int n = 0; c.start_full && n < c.rooms; ++n) {
            map::RoomWithDetails record = room(n);
            record.x = place();
            record.y = place();
            for (int e = 0; e < 2; ++e) {
                record.exits.push_back(exit_to(static_cast<std::uint8_t>(e), Direction::East, kArea,
                                               static_cast<std::int32_t>(random() % c.rooms)));
                // The room number goes into bytes 11 and 12 and not into 13 and 14, where the
                // random exits keep their counter, so ids made here do not meet those made later.
                record.exits.back().id.bytes[12] = static_cast<std::uint8_t>(n >> 8);
                record.exits.back().id.bytes[11] = static_cast<std::uint8_t>(n);
            }
            records.push_back(std::move(record));
        }
        AreaIndex index = area_index_build(area_of(kArea, records));
        // The order the rooms must stand in: a replaced room goes last.
        std::vector<RoomNumber> order;
        for (const SharedRoom& room : index.rooms) {
            order.push_back(room->room_number);
        }
        // Each kept pair holds the index itself beside its contents; that keeps the rooms alive,
        // so the stored addresses stay valid until the last comparison.
        std::vector<std::pair<AreaIndex, IndexContents>> kept;
        for (int step = 0; step < c.steps; ++step) {
            const auto number = static_cast<RoomNumber>(random() % c.rooms);
            const SharedRoom old = area_find_room(index, number);
            // Half the time an existing room is changed further, otherwise it starts blank, which
            // also drops its old exits. The test for old comes first, as a number may have no room
            // yet in the case that starts empty.
            IndexedRoom changed = old && random() % 2 == 0 ? *old : new_indexed_room(number);
            if (random() % 2 == 0) changed.exits = random_exits();
            if (random() % 3 == 0) changed.level = static_cast<std::int32_t>(random() % 2);
            if (random() % 3 == 0) changed.x = place();
            if (random() % 3 == 0) changed.y = place();
            changed.is_secret = random() % 9 == 0;
            index = area_index_replace_room(
                index, number, std::make_shared<const IndexedRoom>(std::move(changed)));
            std::erase(order, number);
            order.push_back(number);
            SCOPED_TRACE(step);
            // Taken before the skip below, so versions whose own check is skipped are still kept.
            // Over 3000 steps these are the steps from 0 to 2910 that 97 divides, 31 versions.
            if (step % 97 == 0) kept.emplace_back(index, contents_of(index));
            // A whole build of the big area is checked now and then: it takes a while.
            if (c.rooms > 100 && step % 25 != 0 && step + 1 != c.steps) continue;
            std::vector<RoomNumber> listed_order;
            for (const SharedRoom& room : index.rooms) {
                listed_order.push_back(room->room_number);
            }
            ASSERT_EQ(listed_order, order);
            const std::vector<ExitEntry> built =
                exit_entries_build(kArea, index.rooms_by_number, index.rooms);
            ASSERT_EQ(lines_as_set(index.exit_entries), lines_as_set(built));
            // The line tree holds each line once, under its own place.
            ASSERT_EQ(index.exit_tree->size(), index.exit_entries.size());
            std::set<std::size_t> places;
            for (const auto& [box, place] : *index.exit_tree) {
                ASSERT_LT(place, index.exit_entries.size());
                const ExitEntry& entry = index.exit_entries[place];
                // covered_by counts the border as inside, which is needed here: the start of a
                // line may lie on a corner of its box, and a box around a single point has nothing
                // but border.
                EXPECT_TRUE(boost::geometry::covered_by(MapPoint(entry.from_x, entry.from_y), box));
                places.insert(place);
            }
            // As many distinct places as lines, with the tree's size already equal to the line
            // count, means that no line is missing and none is entered twice.
            EXPECT_EQ(places.size(), index.exit_entries.size());
            std::set<const IndexedRoom*> in_tree;
            for (const auto& [point, room] : *index.room_tree) {
                EXPECT_EQ(point.get<0>(), room->x);
                in_tree.insert(room);
            }
            std::set<const IndexedRoom*> listed;
            for (const SharedRoom& room : index.rooms) {
                listed.insert(room.get());
            }
            ASSERT_EQ(in_tree, listed);
            // The set comparison would hide a room entered twice in the tree; the size rules that
            // out.
            ASSERT_EQ(index.room_tree->size(), index.rooms.size());
        }
        for (const auto& [older, contents] : kept) {
            EXPECT_EQ(contents_of(older), contents);
        }
    }
}

// Everything an index holds, rooms named by their place in its room list, so two builds of
// one area compare whole: rooms, maps by number, lines and both trees in their order.
std::vector<std::string> described(const AreaIndex& index) {
    std::map<const IndexedRoom*, std::size_t> places;
    std::vector<std::string> out;
    for (const SharedRoom& room : index.rooms) {
        places.emplace(room.get(), places.size());
        out.push_back("room " + std::to_string(room->room_number) + " " +
                      std::string(room->title()) + " " + std::to_string(room->x) + "," +
                      std::to_string(room->y) + " " + std::to_string(room->level) + " " +
                      std::to_string(room->visible_exits) + " " +
                      std::to_string(room->texts.block().search_text_hash) + " " +
                      std::to_string(room->exits.size()));
    }
    // A pointer that is not in the room list comes out as a question mark, so a map, line or tree
    // holding a foreign room shows it in the text.
    const auto place = [&places](const IndexedRoom* room) {
        const auto found = places.find(room);
        return found == places.end() ? std::string("?") : std::to_string(found->second);
    };
    // The maps are written in the order they yield their entries, unsorted, so two builds must
    // agree in that order too.
    for (const auto& [number, room] : index.rooms_by_number) {
        out.push_back("number " + std::to_string(number) + " " + place(room));
    }
    for (const auto& [number, at] : index.room_places) {
        out.push_back("place " + std::to_string(number) + " " + std::to_string(at));
    }
    for (const auto& [number, waiting] : index.dangling_exits) {
        out.push_back("waiting " + std::to_string(number) + " " + std::to_string(waiting));
    }
    for (const ExitEntry& entry : index.exit_entries) {
        std::string line = kind_of(entry) + " " + place(entry.from_room) + " " +
                           std::to_string(entry.from_level) + " " +
                           std::to_string(static_cast<int>(entry.from_direction)) + " " +
                           std::to_string(static_cast<int>(entry.style)) +
                           (entry.two_way ? " 2" : " 1") + (entry.secret ? "s" : "p");
        if (const auto* level = std::get_if<ExitEntry::LevelChange>(&entry.destination)) {
            line += " to " + place(level->to_room) + " " + std::to_string(level->to_level);
        } else if (const auto* same = std::get_if<ExitEntry::SameLevel>(&entry.destination)) {
            line += " to " + place(same->to_room);
        }
        out.push_back(std::move(line));
    }
    for (const auto& [point, room] : *index.room_tree) {
        out.push_back("tree room " + std::to_string(point.get<0>()) + "," +
                      std::to_string(point.get<1>()) + " " + place(room));
    }
    for (const auto& [box, at] : *index.exit_tree) {
        out.push_back("tree line " + std::to_string(box.min_corner().get<0>()) + "," +
                      std::to_string(box.max_corner().get<1>()) + " " + std::to_string(at));
    }
    out.push_back("highest " + std::to_string(index.highest_room_number) +
                  (index.has_secrets ? " secrets" : " none secret"));
    return out;
}

// An area just past the size built side by side holds what the same area built on one thread
// holds, with repeated numbers, exits waiting for missing rooms, pairs and level changes.
TEST(AreaIndexBuild, SideBySideBuildMatchesTheOneThreadBuild) {
    // Seeds its own generator on each call, so the same arguments give the same records. The test
    // relies on it: it calls this again for each build, for the read-only area and for the
    // expected values instead of keeping copies.
    const auto records_of = [](std::size_t count, bool secret_last) {
        std::mt19937 random(20261220);
        std::vector<map::RoomWithDetails> records;
        const auto rooms = static_cast<std::int32_t>(count);
        for (std::int32_t n = 0; n < rooms; ++n) {
            // Every 100th record repeats an earlier number: the later one is shown.
            const std::int32_t number = n % 100 == 99 ? n / 2 : n - 3;
            // Record 0 has number -3, and records 52 and 99 both have number 49. Record 99 would
            // otherwise have been 96, so 96 has no room and exits toward it wait. The title
            // carries the record's position, which tells two records with one number apart.
            map::RoomWithDetails record = room(number, {}, "Room " + std::to_string(n));
            record.x = static_cast<float>(random() % 150);
            record.y = static_cast<float>(random() % 150);
            record.level = random() % 5 == 0 ? 1 : 0;
            // The bound is drawn again on each pass, so the chance of another exit falls from 3 in
            // 4 to 2 in 4 to 1 in 4, and a fourth exit cannot come, as 3 < random() % 4 is false
            // for every draw.
            for (std::uint32_t e = 0; e < random() % 4; ++e) {
                map::Exit exit = exit_to(
                    0, static_cast<Direction>(random() % 6), random() % 9 == 0 ? area_id(2) : kArea,
                    static_cast<std::int32_t>(random() % (count + count / 4)) - 3);
                exit.id.bytes[10] = static_cast<std::uint8_t>(e);
                exit.id.bytes[11] = static_cast<std::uint8_t>(n >> 16);
                exit.id.bytes[12] = static_cast<std::uint8_t>(n >> 8);
                exit.id.bytes[13] = static_cast<std::uint8_t>(n);
                if (random() % 3 != 0) exit.to_direction = static_cast<Direction>(random() % 6);
                // The draw stands before the flag, so it is made in both variants and the rest of
                // the random sequence stays the same. With the operands swapped, && would skip it
                // when secret_last is set.
                exit.is_secret = random() % 50 == 0 && !secret_last;
                record.exits.push_back(std::move(exit));
            }
            // In this variant the last record is the area's one secret, so a build that splits the
            // records must carry the flag over from the final part.
            record.is_secret = secret_last && n + 1 == rooms;
            records.push_back(std::move(record));
        }
        return records;
    };
    for (const bool secret_last : {false, true}) {
        SCOPED_TRACE(secret_last);
        const std::size_t count = kAreaBuildSideBySideRooms + 1;
        const AreaIndex together = area_index_build(area_of(kArea, records_of(count, secret_last)));
        const AreaIndex alone = area_index_build(area_of(kArea, records_of(count, secret_last)),
                                                 std::numeric_limits<std::size_t>::max());
        // Records with repeated numbers stay in the room list; it is the maps by number that
        // settle on the last one.
        EXPECT_EQ(together.rooms.size(), count);
        EXPECT_GT(together.exit_entries.size(), count);
        EXPECT_FALSE(together.dangling_exits.empty());
        EXPECT_EQ(together.has_secrets, true);
        EXPECT_EQ(described(together), described(alone));
        // A record only read gives the same index and stays as it was.
        const map::AreaWithDetails read_only = area_of(kArea, records_of(count, secret_last));
        EXPECT_EQ(described(area_index_build_from(read_only)), described(alone));
        EXPECT_EQ(read_only, area_of(kArea, records_of(count, secret_last)));
        // Each number shows its last record, whose place the index notes; the waiting exits
        // are those of shown rooms toward numbers no room has.
        std::map<RoomNumber, std::string> last_titles;
        for (const map::RoomWithDetails& record : records_of(count, secret_last)) {
            last_titles[record.room_number] = record.title;
        }
        std::map<RoomNumber, std::string> shown_titles;
        std::map<RoomNumber, std::uint32_t> waiting;
        for (const auto& [number, shown] : together.rooms_by_number) {
            shown_titles[number] = shown->title();
            EXPECT_EQ(together.rooms.at_place(together.room_places.at(number)).get(), shown);
            for (const IndexedExit& exit : shown->exits) {
                // An exit waits when it names this area and a number that no shown room has. Two
                // exits toward number 96 make its count 2.
                if (exit.to_area_id == kArea && exit.to_room_number &&
                    !together.rooms_by_number.contains(*exit.to_room_number)) {
                    ++waiting[*exit.to_room_number];
                }
            }
        }
        EXPECT_EQ(shown_titles, last_titles);
        std::map<RoomNumber, std::uint32_t> counted;
        for (const auto& [number, exits] : together.dangling_exits) {
            counted[number] = exits;
        }
        EXPECT_EQ(counted, waiting);
        // The lines are those the build from the finished maps gives.
        EXPECT_EQ(
            lines_as_set(together.exit_entries),
            lines_as_set(exit_entries_build(kArea, together.rooms_by_number, together.rooms)));
        // Writes change the maps made at once as they change those filled one by one, and
        // leave the first build as it was: a repeated number, a negative one, a new one.
        const std::vector<std::string> before = described(together);
        AreaIndex together_written = clone_area_index(together);
        AreaIndex alone_written = clone_area_index(alone);
        for (const RoomNumber number :
             {RoomNumber{49}, RoomNumber{-3}, static_cast<RoomNumber>(2 * count)}) {
            together_written = area_index_replace_room(
                together_written, number,
                std::make_shared<const IndexedRoom>(new_indexed_room(number)));
            alone_written = area_index_replace_room(
                alone_written, number,
                std::make_shared<const IndexedRoom>(new_indexed_room(number)));
            EXPECT_EQ(area_find_room(together_written, number)->title(), "");
        }
        EXPECT_EQ(described(together_written), described(alone_written));
        EXPECT_EQ(described(together), before);
    }
}

// What an index holds that a whole build of its rooms would make again, rooms by address: the
// room order, the maps by number, the waiting exits, the lines as a set and both trees'
// contents, checked to agree with one another.
std::vector<std::string> rebuilt_view(const AreaIndex& index) {
    // Addresses identify rooms here, so the view compares indexes made from the same shared rooms.
    // Two builds from records would differ even with equal contents; described is for those.
    const auto at = [](const IndexedRoom* room) {
        return std::to_string(reinterpret_cast<std::uintptr_t>(room));
    };
    std::vector<std::string> out;
    for (const SharedRoom& room : index.rooms) {
        out.push_back("room " + std::to_string(room->room_number) + " " + at(room.get()));
    }
    // The sorted set makes the iteration order of the maps irrelevant, because changing a map in
    // place and building it anew may order its entries differently.
    std::set<std::string> numbers;
    for (const auto& [number, room] : index.rooms_by_number) {
        // Each number is written with the room the map gives and the room at its noted place, so a
        // place left stale by a write appears as two different addresses.
        numbers.insert("number " + std::to_string(number) + " " + at(room) + " at " +
                       at(index.rooms.at_place(index.room_places.at(number)).get()));
    }
    for (const auto& [number, waiting] : index.dangling_exits) {
        numbers.insert("waiting " + std::to_string(number) + " " + std::to_string(waiting));
    }
    out.insert(out.end(), numbers.begin(), numbers.end());
    for (const std::string& line : lines_as_set(index.exit_entries)) {
        out.push_back(line);
    }
    std::set<std::size_t> places;
    for (const auto& [box, place] : *index.exit_tree) {
        const ExitEntry& entry = index.exit_entries[place];
        if (!boost::geometry::covered_by(MapPoint(entry.from_x, entry.from_y), box)) {
            out.push_back("line " + std::to_string(place) + " outside its box");
        }
        places.insert(place);
    }
    out.push_back("line places " + std::to_string(places.size()) + " of " +
                  std::to_string(index.exit_entries.size()));
    std::multiset<std::string> tree_rooms;
    for (const auto& [point, room] : *index.room_tree) {
        tree_rooms.insert(std::to_string(point.get<0>()) + "," + std::to_string(point.get<1>()) +
                          " " + at(room));
    }
    std::multiset<std::string> listed_rooms;
    for (const SharedRoom& room : index.rooms) {
        listed_rooms.insert(std::to_string(room->x) + "," + std::to_string(room->y) + " " +
                            at(room.get()));
    }
    out.push_back(tree_rooms == listed_rooms ? "room tree matches" : "room tree differs");
    out.push_back("highest " + std::to_string(index.highest_room_number));
    return out;
}

// A batch of writes to a big area, made in place on one new version, holds what the old way
// made (the replacements one call each, the removals a whole rebuild) and leaves the version
// it started from as it was: pairs, level changes, self loops, exits waiting for numbers and
// exits of other rooms toward the removed ones.
TEST(AreaIndexBatch, ReplacingAndRemovingInPlaceHoldWhatTheOneByOneAndWholeWaysMake) {
    constexpr std::int32_t kRooms = 3000;
    std::mt19937 random(20261228);
    std::uint32_t next_exit = 0;
    const auto exits_of = [&](std::int32_t count) {
        std::vector<map::Exit> exits;
        for (std::int32_t e = 0; e < count; ++e) {
            // Targets run from 0 to 3299 while rooms end at 2999, so about one in eleven exits
            // within the area waits for a missing room.
            map::Exit exit = exit_to(0, static_cast<Direction>(random() % 6),
                                     random() % 9 == 0 ? area_id(2) : kArea,
                                     static_cast<std::int32_t>(random() % (kRooms + kRooms / 10)));
            ++next_exit;
            exit.id.bytes[12] = static_cast<std::uint8_t>(next_exit >> 16);
            exit.id.bytes[13] = static_cast<std::uint8_t>(next_exit >> 8);
            exit.id.bytes[14] = static_cast<std::uint8_t>(next_exit);
            if (random() % 3 != 0) exit.to_direction = static_cast<Direction>(random() % 6);
            exit.is_secret = random() % 20 == 0;
            exits.push_back(std::move(exit));
        }
        return exits;
    };
    std::vector<map::RoomWithDetails> records;
    for (std::int32_t n = 0; n < kRooms; ++n) {
        map::RoomWithDetails record = room(n);
        record.x = static_cast<float>(random() % 60);
        record.y = static_cast<float>(random() % 60);
        record.level = random() % 6 == 0 ? 1 : 0;
        record.exits = exits_of(static_cast<std::int32_t>(random() % 4));
        // Some rooms lead back into their own number.
        if (n % 50 == 0) {
            record.exits.push_back(exit_to(200, Direction::Up, kArea, n));
            record.exits.back().id.bytes[11] = static_cast<std::uint8_t>(n / 50);
        }
        records.push_back(std::move(record));
    }
    const AreaIndex index = area_index_build(area_of(kArea, std::move(records)));
    const std::vector<std::string> untouched = rebuilt_view(index);
    // The cases below compare an in-place removal with a rebuild; were the index to answer no
    // here, they could end up comparing a rebuild with a rebuild.
    ASSERT_TRUE(area_index_removes_in_place(index));

    struct Case {
        const char* name;
        std::size_t count;
        bool highest;
    };
    // The hundred include room 2999, the highest, so the highest number has to be found anew among
    // the rooms left. The other cases choose at random and may or may not hit it.
    for (const Case c : {Case{"one room", 1, false}, Case{"a hundred rooms", 100, true},
                         Case{"a crowd of neighbours", 300, false}}) {
        SCOPED_TRACE(c.name);
        std::set<RoomNumber> chosen;
        if (c.highest) chosen.insert(index.highest_room_number);
        while (chosen.size() < c.count) {
            chosen.insert(static_cast<RoomNumber>(random() % kRooms));
        }
        // A number no room has is passed over.
        std::vector<RoomNumber> numbers(chosen.begin(), chosen.end());
        numbers.push_back(kRooms + 5000);

        const AreaIndex removed = area_index_remove_rooms(index, numbers);
        // The expected result is put together by hand from the same shared rooms, so both views
        // show the same addresses. Starting highest at 0 is enough because the numbers here are
        // not negative.
        RoomsByNumber left_by_number = index.rooms_by_number;
        std::vector<SharedRoom> left;
        RoomNumber highest = 0;
        for (const SharedRoom& room : index.rooms) {
            if (chosen.contains(room->room_number)) {
                left_by_number.erase(room->room_number);
            } else {
                left.push_back(room);
                highest = std::max(highest, room->room_number);
            }
        }
        const AreaIndex whole =
            area_index_rebuild(index, std::move(left_by_number), std::move(left), highest);
        EXPECT_EQ(rebuilt_view(removed), rebuilt_view(whole));
        EXPECT_EQ(removed.rev, index.rev + 1);

        // New rooms in the removed numbers' places, and changed ones beside them: the exits
        // that waited reach them again.
        std::vector<SharedRoom> written;
        // Every number chosen was removed, and a neighbour is looked up in the index after the
        // removal, so the batch has no number twice.
        for (const RoomNumber number : chosen) {
            IndexedRoom made = new_indexed_room(number);
            made.x = static_cast<float>(random() % 60);
            made.y = static_cast<float>(random() % 60);
            for (map::Exit& exit : exits_of(2)) {
                made.exits.push_back(normalize_exit(std::move(exit)));
            }
            made.visible_exits = visible_exit_mask(made.exits);
            written.push_back(std::make_shared<const IndexedRoom>(std::move(made)));
            const SharedRoom beside = area_find_room(removed, number + 1);
            if (!beside) continue;
            IndexedRoom moved = *beside;
            moved.level = 1 - moved.level;
            written.push_back(std::make_shared<const IndexedRoom>(std::move(moved)));
        }
        AreaIndex one_by_one = clone_area_index(removed);
        for (const SharedRoom& room : written) {
            one_by_one = area_index_replace_room(one_by_one, room->room_number, room);
        }
        const AreaIndex together = area_index_replace_rooms(removed, written);
        // described is stricter than rebuilt_view: lines, maps and tree leaves have to come in the
        // same order too, not just hold the same.
        EXPECT_EQ(described(together), described(one_by_one));
        // The batch counts as one new version however many rooms it writes, while the loop above
        // raises the revision with each call.
        EXPECT_EQ(together.rev, removed.rev + 1);
        EXPECT_EQ(
            lines_as_set(together.exit_entries),
            lines_as_set(exit_entries_build(kArea, together.rooms_by_number, together.rooms)));
    }
    EXPECT_EQ(rebuilt_view(index), untouched);
}

// The line tree's leaves, each its box's corners and its place.
std::multiset<std::string> line_leaves(const AreaIndex& index) {
    std::multiset<std::string> leaves;
    for (const auto& [box, place] : *index.exit_tree) {
        leaves.insert(std::to_string(box.min_corner().get<0>()) + "," +
                      std::to_string(box.min_corner().get<1>()) + " " +
                      std::to_string(box.max_corner().get<0>()) + "," +
                      std::to_string(box.max_corner().get<1>()) + " @" + std::to_string(place));
    }
    return leaves;
}

// The lines the exit tree finds at a room's place that start or end at it.
std::size_t lines_found_at(const AreaIndex& index, const IndexedRoom& room, float x, float y) {
    std::vector<ExitTree::value_type> hits;
    // A box whose corners coincide asks for the leaves covering one point. That also finds lines
    // of other rooms passing over it, hence the filter by room address below.
    index.exit_tree->query(geometry::index::intersects(MapBox(MapPoint(x, y), MapPoint(x, y))),
                           std::back_inserter(hits));
    return static_cast<std::size_t>(std::ranges::count_if(hits, [&](const auto& hit) {
        const ExitEntry& entry = index.exit_entries[hit.second];
        if (entry.from_room == &room) return true;
        // A two-way line is stored once, under the room it starts from, so its other end has to be
        // checked as well. The address must be that of the room held by the index; a copy would
        // match nothing.
        const auto* same = std::get_if<ExitEntry::SameLevel>(&entry.destination);
        return same != nullptr && same->to_room == &room;
    }));
}

// Marking rooms secret moves no line: each is made again in its place, naming the marked room
// and reading its texts from the marked room's exits, and the line tree stays as it was. A
// room that moves still takes its lines to its new place in the tree.
TEST(AreaIndexBatch, MarkedRoomsKeepTheirLinesInPlaceAndAMovedRoomTakesItsLinesAlong) {
    std::vector<map::RoomWithDetails> records;
    for (std::int32_t n = 0; n < 12; ++n) {
        map::RoomWithDetails record = room(n);
        record.x = static_cast<float>(n % 4);
        record.y = static_cast<float>(n / 4);
        record.level = n == 11 ? 1 : 0;
        // Four ids per room, 0 to 47 altogether. The exits keep the order east, west, unknown,
        // south, and a later check reads the unknown one as exits[2].
        const auto id = static_cast<std::uint8_t>(n * 4);
        record.exits.push_back(
            with_back(exit_to(id, Direction::East, kArea, (n + 1) % 12), Direction::West));
        record.exits.push_back(
            with_back(exit_to(id + 1, Direction::West, kArea, (n + 11) % 12), Direction::East));
        map::Exit unknown = exit_to(id + 2, Direction::North, kArea, 0);
        unknown.to_area_id.reset();
        unknown.to_room_number.reset();
        unknown.to_unknown = true;
        unknown.to_area_token = "beyond the gate of room " + std::to_string(n);
        record.exits.push_back(std::move(unknown));
        record.exits.push_back(exit_to(id + 3, Direction::South, area_id(2), n));
        records.push_back(std::move(record));
    }
    auto index = std::make_unique<AreaIndex>(area_index_build(area_of(kArea, records)));
    const std::multiset<std::string> leaves = line_leaves(*index);

    std::vector<SharedRoom> marked;
    // Of the ring links, 1-2, 2-3, 3-4 and 9-10 touch a marked room with one line each, and 10-11
    // and 11-0 with two each, which makes 8. Each marked room adds one unknown and one other-area
    // line.
    for (const RoomNumber number : {2, 3, 10, 11}) {
        IndexedRoom copy = *area_find_room(*index, number);
        copy.is_secret = true;
        marked.push_back(std::make_shared<const IndexedRoom>(std::move(copy)));
    }
    const AreaIndex after = area_index_replace_rooms(*index, marked);
    // The version before goes: a line still viewing its rooms' texts would read freed memory.
    index.reset();
    EXPECT_EQ(lines_as_set(after.exit_entries),
              lines_as_set(exit_entries_build(kArea, after.rooms_by_number, after.rooms)));
    EXPECT_EQ(line_leaves(after), leaves);
    // The eight ring lines at the marked rooms (each change of level is two), and their ways
    // into unknown and other maps.
    EXPECT_EQ(std::ranges::count_if(after.exit_entries, &ExitEntry::secret), 8 + 4 + 4);
    for (const SharedRoom& room : marked) {
        SCOPED_TRACE(room->room_number);
        const auto line = std::ranges::find_if(after.exit_entries, [&](const ExitEntry& entry) {
            return entry.from_room == room.get() &&
                   std::holds_alternative<ExitEntry::Unknown>(entry.destination);
        });
        ASSERT_NE(line, after.exit_entries.end());
        const std::string_view token = std::get<ExitEntry::Unknown>(line->destination).area_token;
        // Comparing the data pointers shows that the view reads the marked room's own text; equal
        // characters alone could come from another copy of it.
        EXPECT_EQ(token.data(), room->exits[2].to_area_token()->data());
        EXPECT_EQ(token, "beyond the gate of room " + std::to_string(room->room_number));
    }

    IndexedRoom moved = *area_find_room(after, 5);
    moved.x = 30;
    moved.y = 40;
    const SharedRoom shared = std::make_shared<const IndexedRoom>(std::move(moved));
    const AreaIndex moved_index = area_index_replace_rooms(after, std::span(&shared, 1));
    EXPECT_EQ(
        lines_as_set(moved_index.exit_entries),
        lines_as_set(exit_entries_build(kArea, moved_index.rooms_by_number, moved_index.rooms)));
    // Its two-way lines east and west, and the two leaving it for other maps.
    EXPECT_EQ(lines_found_at(moved_index, *shared, 30, 40), 4U);
    for (const auto& [box, place] : *moved_index.exit_tree) {
        const ExitEntry& entry = moved_index.exit_entries[place];
        EXPECT_TRUE(boost::geometry::covered_by(MapPoint(entry.from_x, entry.from_y), box));
        // A same-level line spans two rooms, so its box must hold the far end as well; otherwise a
        // query around that room alone would miss the line.
        if (const auto* same = std::get_if<ExitEntry::SameLevel>(&entry.destination)) {
            EXPECT_TRUE(boost::geometry::covered_by(MapPoint(same->to_x, same->to_y), box));
        }
    }
}

TEST(IndexedRoomApplyPatch, ChangesOnlyWhatThePatchGives) {
    map::RoomWithDetails record = room(1, {exit_to(1, Direction::North, kArea, 1)}, "Old");
    record.description = "Desc";
    record.color = "#ff0000";
    const AreaIndex index = area_index_build(area_of(kArea, {record}));
    // A reference into the index, which has to outlive it. Both patches start from it, and the
    // second still finds the title Old, so the first did not alter the stored room.
    const IndexedRoom& stored = *index.rooms[0];

    const IndexedRoom titled = indexed_room_apply_patch(stored, {.title = "New"});
    EXPECT_EQ(room_search_text(titled), "New\r\nDesc");
    EXPECT_EQ(titled.exits.size(), 1U);

    const IndexedRoom recoloured = indexed_room_apply_patch(stored, {.color = "not a colour"});
    EXPECT_EQ(recoloured.color(), "not a colour");
    // The text is stored as given, but a colour that cannot be read falls back to the default one.
    EXPECT_EQ(recoloured.rgba(), kDefaultRoomColor);
    EXPECT_EQ(room_search_text(recoloured), "Old\r\nDesc");
}

// The query is trimmed and upper-cased, while tags are compared as stored, so they are expected in
// upper case already. Blanks trim down to nothing, which then matches a tag only if the set holds
// an empty one.
TEST(RoomHasTag, TrimsAndUpperCasesTheQuery) {
    const std::set<std::string> tags = {"INN"};
    EXPECT_TRUE(room_has_tag(tags, "  inn "));
    EXPECT_FALSE(room_has_tag(tags, "   "));
    EXPECT_TRUE(room_has_tag({""}, "   "));
    EXPECT_FALSE(room_has_tag({}, "inn"));
}

} // namespace
} // namespace tarvex_maps::model
