/*
 * Generates large maps of linked areas and rooms from a shape and a seed. `seeded_map` makes one
 * `Builder` and calls `build`, which first fixes the size of each area, then fills the areas one
 * after another with blocks of rooms, and links them last. The steps share one random engine and
 * running counters, so an added, dropped or reordered draw changes what is generated after it. The
 * C++ standard fixes the engine's sequence but not the distributions' results, so another standard
 * library may give another map for the same seed.
 */
#include "map_generator/seeded_maps.hpp"

#include <algorithm>
#include <numeric>
#include <random>
#include <span>
#include <string>
#include <string_view>

namespace tarvex_testing::services {
namespace {

using namespace tarvex_cloud::map;

constexpr std::string_view kTitleWords[] = {
    "Market", "Square",  "Narrow", "Alley", "Old",    "Temple", "Gate",  "North",
    "South",  "Road",    "Forest", "Path",  "Bridge", "River",  "Tower", "Hall",
    "Crypt",  "Harbour", "Dock",   "Inn",   "Guild",  "Street", "Hill",  "Meadow"};
constexpr std::string_view kWords[] = {
    "a",      "narrow", "path",   "winds", "through", "the",    "old",    "forest", "where",
    "moss",   "covers", "stones", "and",   "distant", "bells",  "echo",   "under",  "grey",
    "hills",  "near",   "river",  "of",    "torches", "market", "square", "north",  "gate",
    "wooden", "sign",   "creaks", "wind",  "smell",   "bread",  "guards", "watch",  "road"};

class Builder {
public:
    Builder(const MapShape& shape, std::uint32_t seed) : shape_(shape), random_(seed) {}

    std::vector<AreaWithDetails> build() {
        const std::vector<std::size_t> sizes = area_sizes();
        std::vector<AreaWithDetails> areas;
        areas.reserve(sizes.size());
        for (std::size_t size : sizes) {
            areas.push_back(area_of(size));
        }
        // Links across areas need the ids and room counts of both ends, so they wait until every
        // area is filled.
        link_areas(areas);
        return areas;
    }

private:
    // Both bounds are included, and `low` must not exceed `high`.
    std::size_t between(std::size_t low, std::size_t high) {
        return std::uniform_int_distribution<std::size_t>(low, high)(random_);
    }

    // Draws with replacement, so a word may repeat within one text. `list` must not be empty,
    // since its size less one is the upper bound of the draw.
    std::string words(std::span<const std::string_view> list, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            if (i > 0) text += ' ';
            text += list[between(0, list.size() - 1)];
        }
        return text;
    }

    // Sizes between the bounds that add up to the shape's rooms; log-uniform, so most areas
    // are small and a few are big.
    std::vector<std::size_t> area_sizes() {
        std::vector<std::size_t> sizes(shape_.areas, shape_.min_area_rooms);
        // Each area starts at the minimum and only the rest is shared out: 22,854 rooms in 379
        // areas of at least 5 leave 22,854 - 1,895 = 20,959. `areas * min_area_rooms` must not
        // exceed `rooms`, or this unsigned subtraction wraps.
        std::size_t left = shape_.rooms - shape_.areas * shape_.min_area_rooms;
        std::lognormal_distribution<double> spread(0.0, 1.6);
        std::vector<double> weights(shape_.areas);
        for (double& weight : weights) {
            weight = spread(random_);
        }
        const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
        const std::size_t room_for = shape_.max_area_rooms - shape_.min_area_rooms;
        for (std::size_t i = 0; i < shape_.areas && left > 0; ++i) {
            // The share is the area's part of the total weight, rounded down and capped: with
            // 1,000 left, a weight of 5 in a total of 20 gives 250 more rooms. `left` is not
            // reduced on the way, as each share is a part of the whole.
            const auto extra = std::min<std::size_t>(
                {static_cast<std::size_t>(weights[i] / total * static_cast<double>(left)), room_for,
                 left});
            sizes[i] += extra;
        }
        std::size_t placed = std::accumulate(sizes.begin(), sizes.end(), std::size_t{0});
        // Rounding and the cap leave some rooms unplaced. They go to the first areas, each filled
        // to its maximum before the next gets any, which ends only if `areas * max_area_rooms` is
        // at least `rooms`.
        for (std::size_t i = 0; placed < shape_.rooms; i = (i + 1) % sizes.size()) {
            const std::size_t extra =
                std::min(shape_.max_area_rooms - sizes[i], shape_.rooms - placed);
            sizes[i] += extra;
            placed += extra;
        }
        return sizes;
    }

    Exit exit_between(const AreaId& to_area, std::int32_t to_room, Direction from, Direction back) {
        Exit exit;
        exit.id = next_id();
        exit.from_direction = from;
        exit.to_area_id = to_area;
        exit.to_room_number = to_room;
        exit.to_direction = back;
        // On average one exit in ten weighs 3. The two directions of a link draw separately, so
        // their weights may differ.
        exit.weight = static_cast<float>(between(0, 9) == 0 ? 3 : 1);
        return exit;
    }

    // Ids follow from the number of calls, not from the seed, so maps of two seeds share ids. The
    // counter goes big-endian into the last eight bytes; the fixed byte 8 then covers its top
    // byte, which leaves 56 bits to tell ids apart.
    Uuid next_id() {
        Uuid id;
        ++counter_;
        for (int i = 0; i < 8; ++i) {
            id.bytes[15 - i] = static_cast<std::uint8_t>(counter_ >> (8 * i));
        }
        id.bytes[0] = static_cast<std::uint8_t>(seed_byte_);
        id.bytes[6] = 0x40; // version 4
        id.bytes[8] = 0x80;
        return id;
    }

    void link(AreaWithDetails& area, std::size_t from, std::size_t to, Direction there,
              Direction back) {
        const AreaId& id = area.area.id;
        area.rooms[from].exits.push_back(exit_between(id, area.rooms[to].room_number, there, back));
        area.rooms[to].exits.push_back(exit_between(id, area.rooms[from].room_number, back, there));
    }

    // Grid blocks of 3x3 to 12x12 rooms joined by corridors of 3 to 30 rooms.
    AreaWithDetails area_of(std::size_t size) {
        AreaWithDetails area;
        area.area.id = next_id();
        area.area.name = words(kTitleWords, 2);
        area.area.rev = 1;
        area.rooms.reserve(size);
        float origin_x = 0;
        while (area.rooms.size() < size) {
            const std::size_t left = size - area.rooms.size();
            const std::size_t first = area.rooms.size();
            // On average one block in three is a grid and the others are corridors.
            if (between(0, 2) == 0) {
                const std::size_t side =
                    std::min<std::size_t>(between(3, 12), std::max<std::size_t>(1, left));
                // The last block takes what is left, so its last row may be short: with 7 rooms
                // left and a side of 4 the rows hold 4 and 3.
                const std::size_t count = std::min(side * side, left);
                for (std::size_t i = 0; i < count; ++i) {
                    add_room(area, origin_x + static_cast<float>(i % side),
                             static_cast<float>(i / side));
                    if (i % side != 0)
                        link(area, first + i - 1, first + i, Direction::East, Direction::West);
                    // Linking only to the west and north neighbours, which exist already, makes
                    // each grid link exactly once.
                    if (i >= side)
                        link(area, first + i - side, first + i, Direction::South, Direction::North);
                }
                origin_x += static_cast<float>(side);
            } else {
                const std::size_t count = std::min(between(3, 30), left);
                for (std::size_t i = 0; i < count; ++i) {
                    add_room(area, origin_x + static_cast<float>(i), 0);
                    if (i > 0)
                        link(area, first + i - 1, first + i, Direction::East, Direction::West);
                }
                origin_x += static_cast<float>(count);
            }
            // Joins the last room of the block before to the first of this one. The diagonal is
            // used by no link inside a block, so no room gets two exits in one direction within
            // its area.
            if (first > 0) link(area, first - 1, first, Direction::Northeast, Direction::Southwest);
        }
        return area;
    }

    void add_room(AreaWithDetails& area, float x, float y) {
        RoomWithDetails& room = area.rooms.emplace_back();
        // Taken after the room is added, so the room at index i has number i + 1.
        room.room_number = static_cast<std::int32_t>(area.rooms.size());
        room.title = words(kTitleWords, 3);
        room.description = words(kWords, shape_.description_words);
        room.x = x;
        room.y = y;
        room.external_id = std::to_string(++external_id_);
        // Zero skips the draw as well as the tags, so it also changes the texts that follow.
        if (shape_.tagged_every > 0 && between(0, shape_.tagged_every - 1) == 0) {
            room.tags = {"INN", "SHOP"};
        }
    }

    void link_across(AreaWithDetails& from, std::size_t from_room, AreaWithDetails& to,
                     std::size_t to_room) {
        from.rooms[from_room].exits.push_back(
            exit_between(to.area.id, to.rooms[to_room].room_number, Direction::Out, Direction::In));
        to.rooms[to_room].exits.push_back(exit_between(
            from.area.id, from.rooms[from_room].room_number, Direction::In, Direction::Out));
    }

    void link_areas(std::vector<AreaWithDetails>& areas) {
        // This chain alone makes every area reachable from every other. It relies on each area
        // having at least one room.
        for (std::size_t i = 1; i < areas.size(); ++i) {
            link_across(areas[i - 1], areas[i - 1].rooms.size() - 1, areas[i], 0);
        }
        // One try for every four areas, 94 for 379. A try that draws the same area twice is
        // dropped, not repeated.
        for (std::size_t n = 0; n < areas.size() / 4; ++n) {
            AreaWithDetails& from = areas[between(0, areas.size() - 1)];
            AreaWithDetails& to = areas[between(0, areas.size() - 1)];
            if (&from == &to) continue;
            link_across(from, between(0, from.rooms.size() - 1), to,
                        between(0, to.rooms.size() - 1));
        }
    }

    MapShape shape_;
    std::mt19937_64 random_;
    std::uint64_t counter_ = 0;
    std::uint64_t external_id_ = 0;
    std::uint32_t seed_byte_ = 0x5e;
};

} // namespace

// About 60 rooms an area on average. The bounds allow 1,895 to 454,800 rooms in all, so the total
// fits.
MapShape published_game_shape() {
    return {.rooms = 22'854,
            .areas = 379,
            .min_area_rooms = 5,
            .max_area_rooms = 1'200,
            .description_words = 45,
            .tagged_every = 40};
}

MapShape user_map_shape() {
    return {.rooms = 2'300'000,
            .areas = 300,
            .min_area_rooms = 200,
            .max_area_rooms = 200'000,
            .description_words = 12,
            .tagged_every = 400};
}

std::vector<AreaWithDetails> seeded_map(const MapShape& shape, std::uint32_t seed) {
    return Builder(shape, seed).build();
}

std::size_t exit_count(const std::vector<AreaWithDetails>& areas) {
    std::size_t exits = 0;
    for (const AreaWithDetails& area : areas) {
        for (const RoomWithDetails& room : area.rooms) {
            // A two-way link counts twice, once from each end.
            exits += room.exits.size();
        }
    }
    return exits;
}

} // namespace tarvex_testing::services
