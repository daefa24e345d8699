/*
 * Builds a map area of any size in memory, with rooms on a grid and exits that link each room to
 * the next ones by number. Texts come from a generator seeded with the room count, while
 * positions, tags, ids and links are computed from the room number alone.
 */
#include "support/generated_area.hpp"

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace tarvex_bench {
namespace {

using namespace tarvex_cloud::map;

constexpr std::string_view kAreaWords[] = {
    "a",     "narrow", "path",   "winds", "through", "the",    "old",    "forest", "where",
    "moss",  "covers", "stones", "and",   "distant", "bells",  "echo",   "under",  "grey",
    "hills", "near",   "river",  "of",    "Bree",    "market", "square", "north",  "gate"};

std::string words(std::mt19937& random, int count) {
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kAreaWords) - 1);
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ' ';
        text += kAreaWords[pick(random)];
    }
    return text;
}

} // namespace

AreaWithDetails generated_area(int rooms) {
    std::mt19937 random(static_cast<std::uint32_t>(rooms));
    AreaWithDetails area;
    area.area.name = "Generated";
    area.area.rev = 42;
    area.area.access = AreaAccess{true, true, true, true, false, true};
    for (int number = 0; number < rooms; ++number) {
        RoomWithDetails& room = area.rooms.emplace_back();
        room.room_number = number;
        room.title = words(random, 5);
        room.description = words(random, 45);
        // Rows hold 300 rooms, 1.5 apart, and later rows have lower y: room 650 is column 50 of
        // row 2, at x 75 and y -3.
        room.x = static_cast<float>(number % 300) * 1.5F;
        room.y = static_cast<float>(number / 300) * -1.5F;
        room.properties.push_back({"terrain", words(random, 1), false});
        if (number % 5 == 0) room.tags = {"SHOP", "INDOORS"};
        room.external_id = std::to_string(100'000 + number);
        // Even rooms get two exits, odd rooms three.
        const int exits = 2 + number % 2;
        for (int e = 0; e < exits; ++e) {
            Exit& exit = room.exits.emplace_back();
            // The id joins the exit's index with the low 16 bits of the room number, so ids are
            // unique up to 65,536 rooms. Room 300 stores 1 and 44.
            exit.id.bytes[0] = static_cast<std::uint8_t>(e);
            exit.id.bytes[12] = static_cast<std::uint8_t>(number >> 8);
            exit.id.bytes[15] = static_cast<std::uint8_t>(number);
            exit.from_direction = static_cast<Direction>(e);
            exit.to_area_id = area.area.id;
            // Wraps at the end so that the target exists: in an area of 1,000 rooms, the first
            // exit of room 999 leads to room 0.
            exit.to_room_number = (number + e + 1) % rooms;
            // Takes the value two further on among the first four: 0 gives 2, 1 gives 3 and 2
            // gives 0.
            exit.to_direction = static_cast<Direction>((e + 2) % 4);
            exit.weight = 1;
        }
    }
    return area;
}

} // namespace tarvex_bench
