/*
 * Turns one area's record into an index of its rooms, the lines drawn for their exits, and two
 * spatial trees, then derives changed versions from an existing index. A whole build first indexes
 * the rooms, then fills the maps by number, lines, trees and secrecy from them. Updates go through
 * WorkingIndex, which copies an index, patches rooms, lines, trees and counts in step, and hands
 * out the result, leaving the source index as it was. Lines, trees and the number map point at
 * rooms by raw pointer, so the room list must hold each such room. When several rooms share a
 * number, one of them is the shown room and the others get no lines.
 */
#include "model/area_index.hpp"

#include "map/tag.hpp"
#include "model/area_index_batch.hpp"
#include "model/area_trees.hpp"
#include "threads/blocking_pool.hpp"
#include "uuid/uuid_hash.hpp"
#include "variant/overloaded.hpp"

// Taking single items out of a tree needs the algorithms the packing build does not.
#include <boost/geometry.hpp>
#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <algorithm>
#include <array>
#include <functional>
#include <type_traits>

namespace tarvex_maps::model {

namespace map = tarvex_cloud::map;
namespace {

using map::Direction;

// Declared ahead because index_room calls it from a template above its definition, where ordinary
// lookup must already find the name.
Properties index_properties(std::vector<map::Property> records);

// Moves a member out of a record the build takes over; copies it from one it only reads.
template <typename T> decltype(auto) moved_or_copied(T& member) {
    // T is deduced const when the whole record is const. The caller then gets a const reference
    // and copies; otherwise it gets an rvalue, and the member is emptied by whatever is
    // constructed from it.
    if constexpr (std::is_const_v<T>) {
        return static_cast<const T&>(member);
    } else {
        return std::move(member);
    }
}

// Builds the room on its own from one record, touching no shared state, so different records can
// be indexed at the same time.
template <typename Record> SharedRoom index_room(Record& record) {
    auto shared = std::make_shared<IndexedRoom>();
    IndexedRoom& room = *shared;
    room.texts = RoomTexts(record.title, record.description);
    room.exits.reserve(record.exits.size());
    for (auto& exit : record.exits) {
        room.exits.push_back(normalize_exit(moved_or_copied(exit)));
    }
    room.external_id = moved_or_copied(record.external_id);
    // Most rooms have none of these: they make no block.
    if (!record.color.empty() || !record.properties.empty() || !record.tags.empty()) {
        // The parse of the colour has to come before the move on the next line, which may leave
        // record.color empty. A colour that doesn't parse gives the default colour, while its text
        // is still kept.
        room.edit_extras([&record](RoomExtras& extras) {
            extras.rgba = map::parse_color(record.color).value_or(kDefaultRoomColor);
            extras.color = moved_or_copied(record.color);
            // A later property of one name replaces an earlier one, secrecy included.
            extras.properties = index_properties(moved_or_copied(record.properties));
            extras.tags = moved_or_copied(record.tags);
        });
    }
    room.room_number = record.room_number;
    room.level = record.level;
    room.x = record.x;
    room.y = record.y;
    // Worked out from the normalized exits just stored, not from the record, whose exits may have
    // been moved away by now.
    room.visible_exits = visible_exit_mask(room.exits);
    room.is_secret = record.is_secret;
    return shared;
}

// Keeps one entry for each name, at the position where the name first came up. For a=1, b=2, a=3
// the result is a=3, b=2. The search is linear over the entries gathered so far.
Properties index_properties(std::vector<map::Property> records) {
    Properties properties;
    properties.reserve(records.size());
    for (map::Property& property : records) {
        auto found = std::ranges::find(properties, property.name,
                                       &std::pair<std::string, PropertyValue>::first);
        // The value is built once for both branches; the name is moved out later, in the branch
        // that adds a new entry, after the search has compared it.
        PropertyValue value{std::move(property.value), property.is_secret};
        if (found != properties.end()) {
            found->second = std::move(value);
        } else {
            properties.emplace_back(std::move(property.name), std::move(value));
        }
    }
    return properties;
}

// Whether `candidate`, an exit of the room `exit` leads to, is the way back. An exit north from
// room 5 that arrives at room 8's south pairs with room 8's exit south that arrives at room 5's
// north. An exit without an arrival direction has no reverse.
bool is_reverse(const IndexedExit& exit, const IndexedExit& candidate, const map::AreaId& area,
                RoomNumber from_number) {
    return candidate.to_area_id == area && candidate.to_room_number == from_number &&
           candidate.to_direction == exit.from_direction && exit.to_direction.has_value() &&
           *exit.to_direction == candidate.from_direction;
}

// Copies the room's level and place into the line, so boxes and drawing need not follow the
// pointer. A room that moves therefore needs its lines made again.
ExitEntry entry_from(const IndexedRoom* room, Direction direction, map::ExitStyle style,
                     bool two_way, bool secret, ExitEntry::Destination destination) {
    return {.from_room = room,
            .from_level = room->level,
            .from_x = room->x,
            .from_y = room->y,
            .from_direction = direction,
            .style = style,
            .two_way = two_way,
            .secret = secret,
            .destination = std::move(destination)};
}

// The entries of an exit whose destination room `to` is in the area.
void add_resolved(std::vector<ExitEntry>& entries, const IndexedRoom* from, const IndexedExit& exit,
                  const IndexedRoom* to, const IndexedExit* reverse) {
    const bool two_way = reverse != nullptr;
    // One secret part is enough to make the whole line secret: either exit of a pair, or the room
    // at either end.
    const bool secret =
        exit.is_secret || (two_way && reverse->is_secret) || from->is_secret || to->is_secret;
    const Direction to_direction = exit.to_direction.value_or(Direction::Other);
    // Compared by number as well as by pointer, so a room reaching a different object of its own
    // number is still a loop.
    if (to == from || to->room_number == from->room_number) {
        entries.push_back(entry_from(from, exit.from_direction, exit.style(), two_way, secret,
                                     ExitEntry::SelfLoop{}));
        return;
    }
    // Ends on different levels need a line on each level, so this case adds two entries, each
    // holding the other end as its destination.
    if (to->level != from->level) {
        entries.push_back(
            entry_from(from, exit.from_direction, exit.style(), two_way, secret,
                       ExitEntry::LevelChange{to_direction, to->level, to->x, to->y, to}));
        // The second entry is seen from `to`, with directions and places swapped. It takes the
        // reverse exit's style if there is one, and otherwise the style of the one exit that
        // exists.
        entries.push_back(entry_from(
            to, to_direction, two_way ? reverse->style() : exit.style(), two_way, secret,
            ExitEntry::LevelChange{exit.from_direction, from->level, from->x, from->y, from}));
        return;
    }
    entries.push_back(entry_from(from, exit.from_direction, exit.style(), two_way, secret,
                                 ExitEntry::SameLevel{to_direction, to->x, to->y, to}));
}

// The line of an exit that reaches no room here. An unknown destination is tested first, so it
// wins even if an area id is also set. An exit into this very area toward a missing number becomes
// an OtherArea line carrying this area's id.
ExitEntry unresolved_entry(const IndexedRoom* from, const IndexedExit& exit) {
    const bool secret = exit.is_secret || from->is_secret;
    ExitEntry::Destination destination = ExitEntry::None{};
    if (exit.to_unknown) {
        const auto& token = exit.to_area_token();
        destination = ExitEntry::Unknown{token ? std::string_view(*token) : std::string_view()};
    } else if (exit.to_area_id) {
        destination = ExitEntry::OtherArea{*exit.to_area_id};
    }
    return entry_from(from, exit.from_direction, exit.style(), false, secret,
                      std::move(destination));
}

// The box spanned by a line's two ends, with the corners put in order because the ends may run
// either way: from (4, 2) to (1, 7) gives (1, 2) to (4, 7). Loops and lines without a destination
// room give a box shrunk to the starting point.
MapBox segment_box(const ExitEntry& entry) {
    float to_x = entry.from_x;
    float to_y = entry.from_y;
    if (const auto* level = std::get_if<ExitEntry::LevelChange>(&entry.destination)) {
        to_x = level->to_x;
        to_y = level->to_y;
    } else if (const auto* same = std::get_if<ExitEntry::SameLevel>(&entry.destination)) {
        to_x = same->to_x;
        to_y = same->to_y;
    }
    return MapBox(MapPoint(std::min(entry.from_x, to_x), std::min(entry.from_y, to_y)),
                  MapPoint(std::max(entry.from_x, to_x), std::max(entry.from_y, to_y)));
}

// The tree keys a line by this pair, so taking a line out needs the same entry at the same
// position as when it was put in. Remove the leaf before changing the entry or moving it.
ExitTree::value_type exit_leaf(const ExitEntry& entry, std::size_t position) {
    return {segment_box(entry), static_cast<std::uint32_t>(position)};
}

template <typename Rooms> std::shared_ptr<const RoomTree> build_room_tree(const Rooms& rooms) {
    // Every room in the list gets a leaf, including rooms whose number is shown by another room.
    std::vector<RoomTree::value_type> items;
    items.reserve(rooms.size());
    for (const SharedRoom& room : rooms) {
        items.emplace_back(MapPoint(room->x, room->y), room.get());
    }
    // Bulk loading: each block packed in one pass.
    return std::make_shared<const RoomTree>(std::move(items));
}

// The leaf at index i names line i, so the entries must be stored in this same order for the
// tree's hits to find them.
std::vector<ExitTree::value_type> exit_items(std::span<const ExitEntry> entries) {
    std::vector<ExitTree::value_type> items;
    items.reserve(entries.size());
    for (std::size_t position = 0; position < entries.size(); ++position) {
        items.push_back(exit_leaf(entries[position], position));
    }
    return items;
}

std::shared_ptr<const ExitTree> build_exit_tree(std::span<const ExitEntry> entries) {
    return std::make_shared<const ExitTree>(exit_items(entries));
}

// The number an exit of `area` names in `area` itself, if any.
const std::int32_t* own_area_target(const IndexedExit& exit, const map::AreaId& area) {
    // The result points into `exit` and lasts as long as it does. An absent area id equals no
    // area, so such an exit gives null.
    return exit.to_area_id == area && exit.to_room_number ? &*exit.to_room_number : nullptr;
}

// `rooms_by_number`: anything that says whether a number has a room.
template <typename Numbers>
void count_dangling(NumberCounts& counts, const map::AreaId& area, const IndexedRoom& room,
                    const Numbers& rooms_by_number, bool add) {
    for (const IndexedExit& exit : room.exits) {
        const std::int32_t* target = own_area_target(exit, area);
        // An exit whose number has a room isn't waiting for anything. The answer depends on the
        // map at the time of the call, so counts must be taken off against the same set of numbers
        // they were added with.
        if (target == nullptr || rooms_by_number.contains(*target)) continue;
        // Counts exits, not rooms: two exits toward a missing room 12 give 2. Taking one off
        // leaves 1 and answers true; taking off the other leaves 0 and answers false. The test
        // before the decrement keeps the unsigned count from wrapping.
        counts.upsert(*target, [add](auto& slot, bool) {
            slot.second += add ? 1U : 0U;
            if (!add && slot.second > 0) --slot.second;
            return slot.second > 0;
        });
    }
}

// Puts `rooms` into `index` in order, noting where the shown room of each number stands, and
// counts the exits that wait for a missing number.
void set_rooms(AreaIndex& index, std::vector<SharedRoom> rooms) {
    // Relies on index.id and index.rooms_by_number being set already; both are read below.
    index.room_places = NumberCounts();
    for (std::size_t place = 0; place < rooms.size(); ++place) {
        const RoomNumber number = rooms[place]->room_number;
        const IndexedRoom* const* shown = index.rooms_by_number.get(number);
        // Compared by pointer, so of several rooms with one number just the shown one gets its
        // place noted.
        if (shown != nullptr && *shown == rooms[place].get()) {
            index.room_places.insert_or_assign(number, static_cast<std::uint32_t>(place));
        }
    }
    index.rooms = AreaRooms(std::move(rooms));
    index.dangling_exits = NumberCounts();
    // Goes over the shown rooms, not the whole list, since the exits of the others are not drawn
    // and wait for nothing.
    for (const auto& [number, room] : index.rooms_by_number) {
        count_dangling(index.dangling_exits, index.id, *room, index.rooms_by_number, true);
    }
}

bool any_secret_property(const Properties& properties) {
    return std::ranges::any_of(properties,
                               [](const auto& entry) { return entry.second.is_secret; });
}

// A room counts as secret through its own mark, through a single secret exit or through a single
// secret property.
bool room_has_secret(const IndexedRoom& room) {
    return room.is_secret || std::ranges::any_of(room.exits, &IndexedExit::is_secret) ||
           any_secret_property(room.properties());
}

} // namespace

// The result points into `properties` and is no longer valid once an entry is added or removed
// there.
const PropertyValue* find_property(const Properties& properties, std::string_view name) {
    const auto found =
        std::ranges::find_if(properties, [name](const auto& entry) { return entry.first == name; });
    return found == properties.end() ? nullptr : &found->second;
}

void set_property(Properties& properties, std::string_view name, std::string value) {
    const auto found =
        std::ranges::find_if(properties, [name](const auto& entry) { return entry.first == name; });
    if (found != properties.end()) {
        // An existing property keeps its secrecy when its value changes; one added below starts
        // out not secret. This differs from index_properties, where the later record decides both.
        found->second.value = std::move(value);
        return;
    }
    properties.emplace_back(std::string(name), PropertyValue{std::move(value), false});
}

// Gives each direction a bit of its own, from 1 for north up to 8192, which is bit 13 and fits the
// 16-bit mask.
std::uint16_t direction_bit(Direction direction) {
    switch (direction) {
    case Direction::North:
        return 1;
    case Direction::East:
        return 2;
    case Direction::South:
        return 4;
    case Direction::West:
        return 8;
    case Direction::Up:
        return 16;
    case Direction::Down:
        return 32;
    case Direction::Northeast:
        return 64;
    case Direction::Southeast:
        return 128;
    case Direction::Southwest:
        return 256;
    case Direction::Northwest:
        return 512;
    case Direction::In:
        return 1024;
    case Direction::Out:
        return 2048;
    case Direction::Special:
        return 4096;
    case Direction::Other:
        return 8192;
    }
    // Reached by a value outside the enumerators; 0 adds nothing to a mask.
    return 0;
}

// Several exits in one direction set the same bit once. Visible exits north and east with a hidden
// exit up give 1 + 2 = 3.
std::uint16_t visible_exit_mask(std::span<const IndexedExit> exits) {
    std::uint16_t mask = 0;
    for (const IndexedExit& exit : exits) {
        if (!exit.is_hidden) mask |= direction_bit(exit.from_direction);
    }
    return mask;
}

namespace {

// `find(number)` gives the room shown under a number of the area, or null.
template <typename Rooms, typename Find>
std::vector<ExitEntry> entries_of(const map::AreaId& area, const Rooms& rooms, const Find& find) {
    std::vector<ExitEntry> entries;
    // About one line an exit: pairs make one, changes of level two.
    std::size_t exits = 0;
    for (const SharedRoom& room : rooms) {
        exits += room->exits.size();
    }
    entries.reserve(exits);
    // Ids of exits already drawn as the way back of another exit. If room 1's east exit and room
    // 2's west exit pair up, visiting room 1 makes the line and puts room 2's exit here, so
    // visiting room 2 doesn't draw it again.
    boost::unordered_flat_set<map::Uuid, tarvex_platform::uuid::UuidHash> merged;
    for (const SharedRoom& from : rooms) {
        // A room that isn't the shown one of its number is passed over as a starting point, and
        // `find` doesn't return it as a destination either.
        if (find(from->room_number) != from.get()) continue;
        for (const IndexedExit& exit : from->exits) {
            if (!merged.empty() && merged.contains(exit.id)) continue;
            // Stays null for another area, an unknown destination, a missing target number, or a
            // number no room has; all four go to unresolved_entry.
            const IndexedRoom* to = exit.to_area_id == area && exit.to_room_number
                                        ? find(*exit.to_room_number)
                                        : nullptr;
            if (to == nullptr) {
                entries.push_back(unresolved_entry(from.get(), exit));
                continue;
            }
            const IndexedExit* reverse = nullptr;
            // The loop runs on past the first match: each exit that pairs with this one must be
            // merged, or it would later get a line of its own.
            for (const IndexedExit& candidate : to->exits) {
                if (!is_reverse(exit, candidate, area, from->room_number)) continue;
                merged.insert(candidate.id);
                reverse = &candidate; // the last reverse found gives the style and secrecy
            }
            add_resolved(entries, from.get(), exit, to, reverse);
        }
    }
    return entries;
}

template <typename Rooms>
std::vector<ExitEntry> entries_of(const map::AreaId& area, const RoomsByNumber& rooms_by_number,
                                  const Rooms& rooms) {
    // Turns the map's pointer to a stored pointer into the plain pointer, or null, that the
    // general version expects from `find`.
    return entries_of(area, rooms, [&rooms_by_number](RoomNumber number) -> const IndexedRoom* {
        const IndexedRoom* const* shown = rooms_by_number.get(number);
        return shown == nullptr ? nullptr : *shown;
    });
}

// The room shown under each number while an area is built: the last of the number.
using ShownRooms = boost::unordered_flat_map<RoomNumber, const IndexedRoom*>;

const IndexedRoom* shown_room(const ShownRooms& shown, RoomNumber number) {
    const auto found = shown.find(number);
    return found == shown.end() ? nullptr : found->second;
}

bool any_room_secret(std::span<const SharedRoom> rooms) {
    return std::ranges::any_of(rooms,
                               [](const SharedRoom& room) { return room_has_secret(*room); });
}

// Calls each of `jobs` once, side by side on the blocking pool when `side_by_side`.
template <std::size_t kCount>
void run_area_jobs(bool side_by_side, const std::array<std::function<void()>, kCount>& jobs) {
    // One after another the jobs run in array order, but side by side no order holds, so no job
    // may read what another one writes.
    if (!side_by_side) {
        for (const auto& job : jobs)
            job();
        return;
    }
    tarvex_platform::threads::spread_over_pool(kCount, [&jobs](std::size_t job) { jobs[job](); });
}

// Rooms indexed a slice at a time when an area's rooms are indexed side by side.
constexpr std::size_t kRoomSlice = 4096;

} // namespace

// Lines come in the order of `rooms`, then of each room's exits. That order also decides which
// room of a two-way pair is the starting end: the one visited first.
std::vector<ExitEntry> exit_entries_build(const map::AreaId& area,
                                          const RoomsByNumber& rooms_by_number,
                                          std::span<const SharedRoom> rooms) {
    return entries_of(area, rooms_by_number, rooms);
}

// The same result from the list type an index stores, so a rebuild needs no separate vector of
// rooms.
std::vector<ExitEntry> exit_entries_build(const map::AreaId& area,
                                          const RoomsByNumber& rooms_by_number,
                                          const AreaRooms& rooms) {
    return entries_of(area, rooms_by_number, rooms);
}

namespace {

// `Area` is a record taken over or, const, one only read.
template <typename Area> AreaIndex build_area_index(Area& area, std::size_t side_by_side_from) {
    const bool side_by_side = area.rooms.size() >= side_by_side_from;
    AreaIndex index;
    // Set ahead of the rest of the header because the jobs for lines and waiting exits compare
    // exits with it.
    index.id = area.area.id;
    const std::size_t count = area.rooms.size();
    // Taking the maximum of an empty range is undefined, so an area without rooms keeps the
    // default highest number.
    if (count > 0) {
        index.highest_room_number =
            std::ranges::max(area.rooms, {}, &map::RoomWithDetails::room_number).room_number;
    }
    // Sized in advance so that each slice can write its own elements while other slices write
    // theirs; growing the vector would move elements under them.
    std::vector<SharedRoom> rooms(count);
    // Rounded up so the remainder gets a slice: 10000 rooms give (10000 + 4095) / 4096 = 3,
    // covering 0 to 4095, 4096 to 8191 and 8192 to 9999.
    const std::size_t slices = (count + kRoomSlice - 1) / kRoomSlice;
    // Side by side, the maps by number are made at once from each room's hash and place.
    std::vector<std::vector<PersistentMapBulkItem>> number_items(side_by_side ? slices : 0);
    // A slice writes its own range of `rooms` and its own inner vector of items, nothing else.
    // Items go in by rising place, which the bulk builds below count on when they take the last
    // place of a number.
    const auto index_slice = [&](std::size_t slice) {
        const std::size_t end = std::min(count, (slice + 1) * kRoomSlice);
        if (side_by_side) number_items[slice].reserve(end - slice * kRoomSlice);
        for (std::size_t i = slice * kRoomSlice; i < end; ++i) {
            if (side_by_side) {
                number_items[slice].push_back(
                    {RoomNumberHash{}(area.rooms[i].room_number), static_cast<std::uint32_t>(i)});
            }
            rooms[i] = index_room(area.rooms[i]);
        }
    };
    if (side_by_side) {
        tarvex_platform::threads::spread_over_pool(slices, index_slice);
    } else {
        for (std::size_t slice = 0; slice < slices; ++slice)
            index_slice(slice);
    }
    // The jobs below look rooms up here and not in index.rooms_by_number, which one of them is
    // still filling. Later rooms overwrite earlier ones, so the last of a number is shown, and
    // after this loop the map is just read.
    ShownRooms shown;
    shown.reserve(count);
    for (const SharedRoom& room : rooms) {
        shown.insert_or_assign(room->room_number, room.get());
    }
    const auto find = [&shown](RoomNumber number) { return shown_room(shown, number); };
    const auto is_shown = [&shown](const SharedRoom& room) {
        return shown_room(shown, room->room_number) == room.get();
    };
    // Copied while number_items is still whole, because each of the two bulk builds takes its
    // items over by move.
    std::vector<std::vector<PersistentMapBulkItem>> place_items = number_items;
    // Different numbers may share a hash, so the builds compare the numbers themselves to tell
    // which places belong together.
    const auto same_number = [&rooms](std::uint32_t a, std::uint32_t b) {
        return rooms[a]->room_number == rooms[b]->room_number;
    };
    // Each piece writes members no other piece writes, and all read `rooms` and `shown`, which
    // stay unchanged until the pieces have finished.
    const std::array<std::function<void()>, 6> pieces{
        // The longest first: the caller's thread takes it at once.
        [&] {
            std::vector<ExitEntry> entries = entries_of(index.id, rooms, find);
            // The tree's items are taken while the entries are still here. After that the two
            // vectors are independent, so the tree and the stored list can be made at the same
            // time, each by moving its own.
            std::vector<ExitTree::value_type> items = exit_items(entries);
            const std::array<std::function<void()>, 2> from_lines{
                [&] { index.exit_tree = std::make_shared<const ExitTree>(std::move(items)); },
                [&] { index.exit_entries = ExitEntries(std::move(entries)); },
            };
            run_area_jobs(side_by_side, from_lines);
        },
        [&] { index.room_tree = build_room_tree(rooms); },
        [&] {
            if (side_by_side) {
                // The shown room of a number is its last.
                index.rooms_by_number = RoomsByNumber::bulk_build(
                    std::move(number_items), same_number,
                    [&rooms](std::span<const std::uint32_t> places) {
                        // Of rooms at places 3, 7 and 9 with one number, the room at 9 is taken,
                        // the same choice `shown` makes.
                        const IndexedRoom* shown = rooms[places.back()].get();
                        return std::optional<RoomsByNumber::value_type>(std::in_place,
                                                                        shown->room_number, shown);
                    },
                    tarvex_platform::threads::spread_over_pool);
            } else {
                // Inserting in list order with overwriting leaves the last room of each number,
                // matching the bulk build.
                for (const SharedRoom& room : rooms) {
                    index.rooms_by_number.insert_or_assign(room->room_number, room.get());
                }
            }
        },
        [&] {
            if (side_by_side) {
                index.room_places = NumberCounts::bulk_build(
                    std::move(place_items), same_number,
                    [&rooms](std::span<const std::uint32_t> places) {
                        return std::optional<NumberCounts::value_type>(
                            std::in_place, rooms[places.back()]->room_number, places.back());
                    },
                    tarvex_platform::threads::spread_over_pool);
            } else {
                for (std::size_t place = 0; place < count; ++place) {
                    // Rooms hidden behind a later one of the same number get no place, so a noted
                    // place leads to the shown room.
                    if (is_shown(rooms[place])) {
                        index.room_places.insert_or_assign(rooms[place]->room_number,
                                                           static_cast<std::uint32_t>(place));
                    }
                }
            }
        },
        [&] {
            for (const SharedRoom& room : rooms) {
                if (is_shown(room))
                    count_dangling(index.dangling_exits, index.id, *room, shown, true);
            }
        },
        [&] {
            // Reads labels and shapes straight from the record, which is why those are moved into
            // the index further down and not before the pieces run.
            index.has_secrets = any_room_secret(rooms) ||
                                std::ranges::any_of(area.labels, &map::Label::is_secret) ||
                                std::ranges::any_of(area.shapes, &map::Shape::is_secret);
        },
    };
    run_area_jobs(side_by_side, pieces);
    // The pieces refer to the local vector, so it is handed over after they are done. Moving the
    // shared pointers leaves the rooms where they are, and raw pointers to them stay valid.
    index.rooms = AreaRooms(std::move(rooms));
    index.properties = index_properties(moved_or_copied(area.properties));
    // The pieces covered rooms, labels and shapes; the area's own properties exist just now and
    // are added to the answer.
    index.has_secrets = index.has_secrets || any_secret_property(index.properties);
    auto& header = area.area;
    index.id = header.id;
    index.name = moved_or_copied(header.name);
    index.rev = header.rev;
    index.user_id = header.user_id;
    index.atlas_id = header.atlas_id;
    index.atlas_name = moved_or_copied(header.atlas_name);
    index.owner_nickname = moved_or_copied(header.owner_nickname);
    index.access = header.access;
    index.copied_from_area_id = header.copied_from_area_id;
    index.copied_from_rev = header.copied_from_rev;
    index.copied_at = header.copied_at;
    index.content_hash = moved_or_copied(area.content_hash);
    index.labels = moved_or_copied(area.labels);
    index.shapes = moved_or_copied(area.shapes);
    return index;
}

} // namespace

// The record is taken by value, so the build sees a non-const object and moves its strings and
// lists out.
AreaIndex area_index_build(map::AreaWithDetails area, std::size_t side_by_side_from) {
    return build_area_index(area, side_by_side_from);
}

// The const record makes moved_or_copied yield const references, so the caller's record is copied
// from and stays whole.
AreaIndex area_index_build_from(const map::AreaWithDetails& area, std::size_t side_by_side_from) {
    return build_area_index(area, side_by_side_from);
}

// Both trees are held by shared pointers, so the copy refers to the same trees as the original
// instead of duplicating them.
AreaIndex clone_area_index(const AreaIndex& index) { return index; }

namespace {

// A copy of the area's own fields, without rooms, lines or trees; `rev` raised by one.
AreaIndex header_of(const AreaIndex& index) {
    AreaIndex copy;
    copy.copied_from_rev = index.copied_from_rev;
    copy.owner_nickname = index.owner_nickname;
    copy.atlas_name = index.atlas_name;
    copy.content_hash = index.content_hash;
    copy.copied_at = index.copied_at;
    copy.access = index.access;
    copy.user_id = index.user_id;
    copy.atlas_id = index.atlas_id;
    copy.copied_from_area_id = index.copied_from_area_id;
    copy.name = index.name;
    copy.labels = index.labels;
    copy.shapes = index.shapes;
    copy.properties = index.properties;
    copy.id = index.id;
    // Raised once for each new version, however many rooms the batch changes.
    copy.rev = index.rev + 1;
    // Carried over as it stands rather than worked out from the changed rooms; area_has_secrets
    // walks the content for a fresh answer.
    copy.has_secrets = index.has_secrets;
    return copy;
}

// Null for kinds of line that hold no destination room. A loop is among them, so callers that look
// for lines touching a room must test from_room too.
const IndexedRoom* const* destination_room(const ExitEntry& entry) {
    if (const auto* level = std::get_if<ExitEntry::LevelChange>(&entry.destination)) {
        return &level->to_room;
    }
    if (const auto* same = std::get_if<ExitEntry::SameLevel>(&entry.destination)) {
        return &same->to_room;
    }
    return nullptr;
}

// Both sides are optional on the exit; an absent area or number compares unequal and gives false.
bool leads_to(const IndexedExit& exit, const map::AreaId& area, RoomNumber number) {
    return exit.to_area_id == area && exit.to_room_number == number;
}

// Whether `entry` is the line `unresolved_entry` makes of `from`'s exit `exit`.
bool same_unresolved(const ExitEntry& entry, const ExitEntry& expected) {
    // Comparing the kinds of destination here is what allows the std::get calls below, which would
    // throw for a different kind.
    if (entry.from_room != expected.from_room || entry.from_direction != expected.from_direction ||
        entry.style != expected.style || entry.two_way || entry.secret != expected.secret ||
        entry.destination.index() != expected.destination.index()) {
        return false;
    }
    if (const auto* other = std::get_if<ExitEntry::OtherArea>(&entry.destination)) {
        return other->area_id == std::get<ExitEntry::OtherArea>(expected.destination).area_id;
    }
    if (const auto* unknown = std::get_if<ExitEntry::Unknown>(&entry.destination)) {
        return unknown->area_token == std::get<ExitEntry::Unknown>(expected.destination).area_token;
    }
    // The remaining kind unresolved_entry makes is None, which has nothing further to compare.
    return true;
}

// The lines of the exits `from` has toward the room numbered `number` (the new room `to`),
// as a whole build makes them when `from` is visited before that room: each takes the
// room's reverse exits into `merged`.
void add_lines_toward(
    std::vector<ExitEntry>& entries, const map::AreaId& area, const IndexedRoom* from,
    RoomNumber number, const IndexedRoom* to,
    boost::unordered_flat_set<map::Uuid, tarvex_platform::uuid::UuidHash>& merged) {
    for (const IndexedExit& exit : from->exits) {
        if (!leads_to(exit, area, number)) continue;
        const IndexedExit* reverse = nullptr;
        for (const IndexedExit& candidate : to->exits) {
            if (!is_reverse(exit, candidate, area, from->room_number)) continue;
            // Recorded for the caller, which draws the room's own exits afterwards with the same
            // set and must skip the ones already covered by a neighbour's line.
            merged.insert(candidate.id);
            reverse = &candidate;
        }
        add_resolved(entries, from, exit, to, reverse);
    }
}

// Takes the lines at `positions` (ascending) out of `entries` and `tree` from the back, each
// hole filled by the last line, so the tree's places hold.
void remove_lines(ExitEntries& entries, ExitTree& tree, const std::vector<std::size_t>& positions) {
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
        const std::size_t position = *it;
        const std::size_t last = entries.size() - 1;
        // The leaf is computed from the entry, so it must go while the entry still stands at this
        // position.
        tree.remove(exit_leaf(entries[position], position));
        if (position != last) {
            // The line that moves changes its key, as its position is part of it: the old leaf
            // goes before the entry is copied over, and a new one with the new position follows.
            tree.remove(exit_leaf(entries[last], last));
            entries.set(position, entries[last]);
            tree.insert(exit_leaf(entries[position], position));
        }
        entries.pop_back();
    }
}

// Exact comparison fits here because a room that didn't move has its coordinates copied, not
// computed again.
bool same_box(const MapBox& a, const MapBox& b) {
    return a.min_corner().get<0>() == b.min_corner().get<0>() &&
           a.min_corner().get<1>() == b.min_corner().get<1>() &&
           a.max_corner().get<0>() == b.max_corner().get<0>() &&
           a.max_corner().get<1>() == b.max_corner().get<1>();
}

// Puts each of `made` whose box equals that of a line at `removed` in that line's place, and
// drops both from their lists: the tree keys a line by its box and place, so it stays as it is.
// A room that keeps its place (a secret mark, a new title) then costs no change to the tree.
void reuse_places(ExitEntries& entries, std::vector<std::size_t>& removed,
                  std::vector<ExitEntry>& made) {
    // Taken before the loop below overwrites entries in place; afterwards the old boxes couldn't
    // be read back.
    std::vector<MapBox> boxes;
    boxes.reserve(removed.size());
    for (const std::size_t position : removed) {
        boxes.push_back(segment_box(entries[position]));
    }
    std::vector<bool> reused(removed.size(), false);
    std::vector<ExitEntry> placed_anew;
    for (ExitEntry& entry : made) {
        const MapBox box = segment_box(entry);
        std::size_t i = 0;
        // Finds the first removed line with this box that hasn't been reused yet, so two new lines
        // with equal boxes take two different places.
        while (i < removed.size() && (reused[i] || !same_box(boxes[i], box))) {
            ++i;
        }
        if (i == removed.size()) {
            placed_anew.push_back(std::move(entry));
            continue;
        }
        reused[i] = true;
        entries.set(removed[i], std::move(entry));
    }
    made = std::move(placed_anew);
    std::vector<std::size_t> left;
    for (std::size_t i = 0; i < removed.size(); ++i) {
        if (!reused[i]) left.push_back(removed[i]);
    }
    // Filled in the order of `removed`, so an ascending list stays ascending, as remove_lines
    // requires.
    removed = std::move(left);
}

// The places of the lines that touch `before` and, in `neighbours`, the other rooms they
// touch: every such line has the room's place at one of its ends.
std::vector<std::size_t> lines_touching(const ExitEntries& entries, const ExitTree& tree,
                                        const IndexedRoom* before,
                                        std::vector<const IndexedRoom*>& neighbours) {
    const auto note_neighbour = [&](const IndexedRoom* neighbour) {
        // Leaves out the room itself and repeats. A neighbour listed twice would have its lines
        // toward the room made twice.
        if (neighbour == before || std::ranges::find(neighbours, neighbour) != neighbours.end()) {
            return;
        }
        neighbours.push_back(neighbour);
    };
    std::vector<ExitTree::value_type> hits;
    const MapPoint at(before->x, before->y);
    // A box of zero size asks for each line whose box covers this point, borders included. That
    // finds every line with an end here, and also lines that just pass over the spot.
    tree.query(geometry::index::intersects(MapBox(at, at)), std::back_inserter(hits));
    std::vector<std::size_t> near;
    near.reserve(hits.size());
    for (const auto& hit : hits) {
        near.push_back(hit.second);
    }
    // The tree gives its hits in no promised order, while remove_lines needs ascending positions.
    std::ranges::sort(near);
    std::vector<std::size_t> touching;
    for (const std::size_t position : near) {
        const ExitEntry& entry = entries[position];
        const IndexedRoom* const* to = destination_room(entry);
        // Drops lines whose box merely covers the point; what counts is that one end is this very
        // room.
        if (entry.from_room != before && (to == nullptr || *to != before)) continue;
        touching.push_back(position);
        note_neighbour(entry.from_room);
        if (to != nullptr) note_neighbour(*to);
    }
    return touching;
}

// `next`'s lines and line tree with the room numbered `number` replaced by `room`, visited
// last: only lines that touch the old room or lead toward its number are made again.
void replace_lines(AreaIndex& next, ExitTree& tree, RoomNumber number, const SharedRoom& before,
                   const SharedRoom& room, bool awaited) {
    const map::AreaId& area = next.id;
    ExitEntries& entries = next.exit_entries;
    std::vector<std::size_t> removed;
    std::vector<const IndexedRoom*> neighbours;
    if (before) {
        // Also fills `neighbours`, whose exits toward the number are then drawn again against the
        // new room.
        removed = lines_touching(entries, tree, before.get(), neighbours);
    } else if (awaited) {
        // Without an old room, the exits toward the number were drawn as leading nowhere
        // here: each such line goes, one for each exit.
        for (const ExitEntry& entry : entries) {
            // Each room that has an exit toward the number is listed once, found through the lines
            // it already has.
            if (std::ranges::find(neighbours, entry.from_room) == neighbours.end() &&
                std::ranges::any_of(entry.from_room->exits, [&](const IndexedExit& exit) {
                    return leads_to(exit, area, number);
                })) {
                neighbours.push_back(entry.from_room);
            }
        }
        for (const IndexedRoom* neighbour : neighbours) {
            for (const IndexedExit& exit : neighbour->exits) {
                if (!leads_to(exit, area, number)) continue;
                // The old line isn't linked to its exit, so the line the exit would have made is
                // built again and looked for among the entries.
                const ExitEntry expected = unresolved_entry(neighbour, exit);
                for (std::size_t position = 0; position < entries.size(); ++position) {
                    // A position already taken is passed over, so two exits with identical lines
                    // remove two lines and not the same one twice.
                    if (same_unresolved(entries[position], expected) &&
                        std::ranges::find(removed, position) == removed.end()) {
                        removed.push_back(position);
                        break;
                    }
                }
            }
        }
        // Positions were gathered exit by exit; remove_lines needs them ascending.
        std::ranges::sort(removed);
    }
    std::vector<ExitEntry> made;
    boost::unordered_flat_set<map::Uuid, tarvex_platform::uuid::UuidHash> merged;
    // Neighbours come first, as if the new room were visited last. Its exits that pair with theirs
    // land in `merged` and are skipped in the loop that follows.
    for (const IndexedRoom* neighbour : neighbours) {
        add_lines_toward(made, area, neighbour, number, room.get(), merged);
    }
    for (const IndexedExit& exit : room->exits) {
        if (!merged.empty() && merged.contains(exit.id)) continue;
        // The map already holds the new room under its number, so an exit leading back to the room
        // itself finds the new object and becomes a loop.
        const IndexedRoom* const* to = exit.to_area_id == area && exit.to_room_number
                                           ? next.rooms_by_number.get(*exit.to_room_number)
                                           : nullptr;
        if (to == nullptr) {
            made.push_back(unresolved_entry(room.get(), exit));
            continue;
        }
        const IndexedExit* reverse = nullptr;
        for (const IndexedExit& candidate : (*to)->exits) {
            if (!is_reverse(exit, candidate, area, number)) continue;
            merged.insert(candidate.id);
            reverse = &candidate;
        }
        add_resolved(made, room.get(), exit, *to, reverse);
    }
    // Equal boxes are matched up first, since that leaves the tree untouched; just what remains is
    // taken out and then added at the end.
    reuse_places(entries, removed, made);
    remove_lines(entries, tree, removed);
    for (ExitEntry& entry : made) {
        // The current size is the position the line gets from the push_back below, so the leaf has
        // to be made before it.
        tree.insert(exit_leaf(entry, entries.size()));
        entries.push_back(std::move(entry));
    }
}

// A version of an area that one batch of writes changes in place: the header, maps and
// lines copied once (they share their parts with the version before until a write touches
// one) and trees of its own.
struct WorkingIndex {
    AreaIndex next;
    // Full copies of the source's trees, because removing and inserting single leaves must not
    // reach the trees other versions share.
    std::shared_ptr<RoomTree> room_tree;
    std::shared_ptr<ExitTree> exit_tree;

    explicit WorkingIndex(const AreaIndex& index)
        : next(header_of(index)), room_tree(std::make_shared<RoomTree>(*index.room_tree)),
          exit_tree(std::make_shared<ExitTree>(*index.exit_tree)) {
        // These are the parts header_of leaves out; the two trees in `next` stay empty until
        // done().
        next.highest_room_number = index.highest_room_number;
        next.rooms_by_number = index.rooms_by_number;
        next.rooms = index.rooms;
        next.room_places = index.room_places;
        next.dangling_exits = index.dangling_exits;
        next.exit_entries = index.exit_entries;
    }

    // Callable on an expiring object, since it moves the trees and the version out and leaves
    // nothing to work on.
    AreaIndex done() && {
        next.room_tree = std::move(room_tree);
        next.exit_tree = std::move(exit_tree);
        return std::move(next);
    }

    // `room` in place of any room of its number (the new one last in `rooms`).
    void replace(RoomNumber number, SharedRoom room) {
        // Held as a shared pointer until the end of the call. The lines and the tree still name
        // the old room after it has left the list, and it must stay alive while they are compared
        // and removed.
        const SharedRoom before = area_find_room(next, number);
        // Read before `room_places` changes below.
        const std::uint32_t* place = before ? next.room_places.get(number) : nullptr;
        // With every number once, the room's place says where it stands; otherwise (or when
        // the holes have grown many) the list is made again.
        const bool in_place =
            next.rooms.size() == next.rooms_by_number.size() && !next.rooms.sparse() &&
            (!before || (place != nullptr && next.rooms.at_place(*place) == before));
        // Exits that waited for the number now reach it.
        const bool awaited = !before && next.dangling_exits.contains(number);
        // Can rise here but not fall: a replacement leaves every number in use.
        next.highest_room_number = std::max(next.highest_room_number, number);
        // Has to come before the counting and drawing below, which look numbers up in this map and
        // must find the new room.
        next.rooms_by_number.insert_or_assign(number, room.get());
        const RoomTree::value_type leaf(MapPoint(room->x, room->y), room.get());
        if (in_place) {
            if (before) {
                next.rooms.erase(*place);
                // A room that stays where it was keeps its leaf, so no other leaf moves.
                if (!room_tree->replace(
                        std::make_pair(MapPoint(before->x, before->y), before.get()), leaf)) {
                    room_tree->insert(leaf);
                }
            } else {
                room_tree->insert(leaf);
            }
            // The list returns the place it gave the room, noted at once so that area_find_room
            // reaches it without a search.
            next.room_places.insert_or_assign(number, next.rooms.push_back(room));
            // The old room's exits are taken off and the new room's put on against the same map.
            // An exit kept by both nets out to no change.
            if (before)
                count_dangling(next.dangling_exits, next.id, *before, next.rooms_by_number, false);
            count_dangling(next.dangling_exits, next.id, *room, next.rooms_by_number, true);
        } else {
            std::vector<SharedRoom> kept;
            kept.reserve(next.rooms.size() + 1);
            for (const SharedRoom& held : next.rooms) {
                if (held->room_number != number) {
                    kept.push_back(held);
                } else {
                    // Every room of this number leaves the list here, not just the shown one, so
                    // each one's leaf must leave the tree as well.
                    room_tree->remove(std::make_pair(MapPoint(held->x, held->y), held.get()));
                }
            }
            kept.push_back(room);
            // Places have shifted, so set_rooms notes them all anew and counts the waiting exits
            // from the start.
            set_rooms(next, std::move(kept));
            room_tree->insert(leaf);
        }
        // The number has a room now, so whatever was counted as waiting for it is settled.
        // `awaited` was read earlier for this reason.
        next.dangling_exits.erase(number);
        // Comes last because it reads the updated map and still needs the old room to find the
        // lines to drop.
        replace_lines(next, *exit_tree, number, before, room, awaited);
    }

    // Takes out the room numbered `number`, which must be the only room of its number and
    // stand at its noted place; the exits of other rooms toward it are drawn as leading
    // nowhere and wait for the number again.
    void remove(RoomNumber number) {
        const SharedRoom before = area_find_room(next, number);
        // A number without a room leaves everything as it is, so a number given twice does no harm
        // the second time.
        if (!before) return;
        const std::uint32_t place = next.room_places.at(number);
        // Done while the number is still in the map. The room's exits to itself were not counted
        // as waiting, and with the number already gone they would be taken off wrongly.
        count_dangling(next.dangling_exits, next.id, *before, next.rooms_by_number, false);
        next.rooms.erase(place);
        next.room_places.erase(number);
        next.rooms_by_number.erase(number);
        room_tree->remove(std::make_pair(MapPoint(before->x, before->y), before.get()));
        std::vector<const IndexedRoom*> neighbours;
        // The search finishes before any line is removed, and `neighbours` is filled along the way
        // for the loop below.
        remove_lines(next.exit_entries, *exit_tree,
                     lines_touching(next.exit_entries, *exit_tree, before.get(), neighbours));
        std::vector<ExitEntry> made;
        for (const IndexedRoom* neighbour : neighbours) {
            for (const IndexedExit& exit : neighbour->exits) {
                // If rooms 1 and 2 were joined by one two-way line and 2 goes, that line is gone,
                // but room 1's exit still exists and gets a line without a destination room.
                if (!leads_to(exit, next.id, number)) continue;
                made.push_back(unresolved_entry(neighbour, exit));
                // Counts each such exit as waiting, which lets a later replace() of this number
                // see that lines must be drawn again.
                next.dangling_exits.upsert(number, [](auto& slot, bool) {
                    ++slot.second;
                    return true;
                });
            }
        }
        for (ExitEntry& entry : made) {
            exit_tree->insert(exit_leaf(entry, next.exit_entries.size()));
            next.exit_entries.push_back(std::move(entry));
        }
    }
};

} // namespace

// Returns a new version with its revision one higher; `index` itself can go on being read.
AreaIndex area_index_replace_room(const AreaIndex& index, RoomNumber number, SharedRoom room) {
    WorkingIndex working(index);
    working.replace(number, std::move(room));
    return std::move(working).done();
}

// Applied in order on one working copy, so a later room sees the earlier ones, and of two with the
// same number the later stays. The trees are copied once for the whole batch.
AreaIndex area_index_replace_rooms(const AreaIndex& index, std::span<const SharedRoom> rooms) {
    WorkingIndex working(index);
    for (const SharedRoom& room : rooms) {
        working.replace(room->room_number, room);
    }
    return std::move(working).done();
}

// Callers of area_index_remove_rooms need this to hold first: equal sizes mean that every room has
// a number of its own, which removal by noted place depends on.
bool area_index_removes_in_place(const AreaIndex& index) {
    return index.rooms.size() == index.rooms_by_number.size() && !index.rooms.sparse();
}

AreaIndex area_index_remove_rooms(const AreaIndex& index, std::span<const RoomNumber> numbers) {
    WorkingIndex working(index);
    bool highest_removed = false;
    for (const RoomNumber number : numbers) {
        // Compared with the source index, whose highest number doesn't change while the batch
        // runs.
        highest_removed = highest_removed || number == index.highest_room_number;
        working.remove(number);
    }
    AreaIndex next = std::move(working).done();
    // Walks all remaining numbers, so it is done once after the batch and just if the highest was
    // among those taken out. With no rooms left the result is 0.
    if (highest_removed) {
        RoomNumber highest = 0;
        bool first = true;
        for (const auto& [number, room] : next.rooms_by_number) {
            // The first number is taken as it is; comparing it with the starting 0 could report a
            // number no room has.
            highest = first ? number : std::max(highest, number);
            first = false;
        }
        next.highest_room_number = highest;
    }
    return next;
}

// Makes places, waiting exits, lines and trees anew from a given map and list. Each pointer in the
// map should name a room of `rooms`, since the list is what keeps the rooms alive.
AreaIndex area_index_rebuild(const AreaIndex& index, RoomsByNumber rooms_by_number,
                             std::vector<SharedRoom> rooms, RoomNumber highest_room_number) {
    AreaIndex rebuilt = header_of(index);
    rebuilt.highest_room_number = highest_room_number;
    rebuilt.rooms_by_number = std::move(rooms_by_number);
    // Needs the id and the map, both set above, and must come before the lines, which are built
    // from the stored list.
    set_rooms(rebuilt, std::move(rooms));
    std::vector<ExitEntry> entries =
        exit_entries_build(index.id, rebuilt.rooms_by_number, rebuilt.rooms);
    rebuilt.room_tree = build_room_tree(rebuilt.rooms);
    // Reads the entries before the next line moves them away; positions agree because the same
    // order is stored.
    rebuilt.exit_tree = build_exit_tree(entries);
    rebuilt.exit_entries = ExitEntries(std::move(entries));
    return rebuilt;
}

IndexedRoom new_indexed_room(RoomNumber number) {
    IndexedRoom room;
    room.room_number = number;
    return room;
}

// Adds the exit or replaces the one with its id. The exit goes to the end either way, so replacing
// a among a, b, c gives b, c, a.
IndexedRoom room_with_exit(const IndexedRoom& room, IndexedExit exit) {
    IndexedRoom changed = room;
    std::erase_if(changed.exits, [&exit](const IndexedExit& kept) { return kept.id == exit.id; });
    changed.exits.push_back(std::move(exit));
    // The mask is derived from the exits and must follow any change to them, including one that
    // hides or shows an exit.
    changed.visible_exits = visible_exit_mask(changed.exits);
    return changed;
}

IndexedRoom indexed_room_apply_patch(const IndexedRoom& room,
                                     const tarvex_cloud::map::RoomUpdate& update) {
    IndexedRoom changed = room;
    // Title and description are stored together, so changing one builds both again, with the other
    // taken from the room as it is.
    if (update.title || update.description) {
        changed.texts = RoomTexts(update.title ? *update.title : changed.title(),
                                  update.description ? *update.description : changed.description());
    }
    if (update.x) changed.x = *update.x;
    if (update.y) changed.y = *update.y;
    if (update.level) changed.level = *update.level;
    if (update.color) {
        changed.edit_extras([&update](RoomExtras& extras) {
            // The text is stored first and then parsed from its new place, so both fields describe
            // the same colour; text that doesn't parse gives the default.
            extras.color = *update.color;
            extras.rgba = map::parse_color(extras.color).value_or(kDefaultRoomColor);
        });
    }
    if (update.is_secret) changed.is_secret = *update.is_secret;
    // Three cases, because a plain optional couldn't tell leaving the external id alone from
    // clearing it.
    std::visit(tarvex_platform::variant::Overloaded{
                   [](const tarvex_cloud::map::ExternalIdChange::Keep&) {},
                   [&changed](const tarvex_cloud::map::ExternalIdChange::Clear&) {
                       changed.external_id.reset();
                   },
                   [&changed](const tarvex_cloud::map::ExternalIdChange::Set& set) {
                       changed.external_id = set.external_id;
                   }},
               update.external_id.change);
    return changed;
}

// Returns null when no listed exit needs a change, so the caller can skip making a new version.
// Ids the room doesn't have are ignored.
SharedRoom room_with_exit_secret_marks(const IndexedRoom& room, bool secret,
                                       std::span<const map::Uuid> exits) {
    std::vector<IndexedExit> marked;
    for (const IndexedExit& exit : room.exits) {
        // Exits that already carry the wanted mark are left out, which also keeps their position
        // among the room's exits.
        if (exit.is_secret == secret || std::ranges::find(exits, exit.id) == exits.end()) continue;
        IndexedExit& copy = marked.emplace_back(exit);
        copy.is_secret = secret;
    }
    if (marked.empty()) return nullptr;
    IndexedRoom changed = room;
    // The copies were gathered beforehand because each call reorders the exits. Marked exits end
    // up last, in the order they had among themselves.
    for (IndexedExit& exit : marked) {
        changed = room_with_exit(changed, std::move(exit));
    }
    return std::make_shared<const IndexedRoom>(std::move(changed));
}

// Looks through the content itself instead of reading has_secrets. The room list may include rooms
// that aren't shown, and their marks count too.
bool area_has_secrets(const AreaIndex& index) {
    for (const SharedRoom& room : index.rooms) {
        if (room_has_secret(*room)) return true;
    }
    return std::ranges::any_of(index.labels, &map::Label::is_secret) ||
           std::ranges::any_of(index.shapes, &map::Shape::is_secret) ||
           any_secret_property(index.properties);
}

SharedRoom area_find_room(const AreaIndex& index, RoomNumber number) {
    const IndexedRoom* const* found = index.rooms_by_number.get(number);
    if (found == nullptr) return nullptr;
    // The map names the room; the list, at the place noted for the number, holds it.
    if (const std::uint32_t* place = index.room_places.get(number);
        place != nullptr && *place < index.rooms.end_place()) {
        const SharedRoom& held = index.rooms.at_place(*place);
        // The place is trusted just if it holds the very room the map names; a mismatch falls
        // through to the search below.
        if (held.get() == *found) return held;
    }
    // Linear in the number of rooms, and reached when the noted place is absent, out of range or
    // holds another room. Null here means the list doesn't hold the room.
    const auto held = std::ranges::find(index.rooms, *found, &SharedRoom::get);
    return held == index.rooms.end() ? nullptr : *held;
}

// Returns a copy of the value. An absent property gives nullopt, which keeps it apart from one
// whose value is an empty string.
std::optional<std::string> room_property_get(const IndexedRoom& room, std::string_view name) {
    const PropertyValue* value = find_property(room.properties(), name);
    if (value == nullptr) return std::nullopt;
    return value->value;
}

std::optional<std::string> area_property_get(const AreaIndex& index, std::string_view name) {
    const PropertyValue* value = find_property(index.properties, name);
    if (value == nullptr) return std::nullopt;
    return value->value;
}

bool room_has_tag(const std::set<std::string>& tags, std::string_view query) {
    if (tags.empty()) return false;
    // The query is normalized but the set is not, so a tag is found if it was stored in its
    // normalized form.
    return tags.contains(map::normalize_tag(query));
}

// An area that carries no access information counts as one's own.
bool area_is_own(const AreaIndex& index) { return !index.access || index.access->is_owner; }

} // namespace tarvex_maps::model
