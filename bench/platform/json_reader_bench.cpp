/*
 * Times two ways of reading one JSON text: into typed structs with json::from_text and into a
 * generic value with json::parse. The text comes from generate_area, is serialised on first use
 * and then kept, and both benchmarks fetch it before their loops, so building it is not timed. The
 * field and variant tables beside the structs shape the written document as well as the typed
 * read.
 */
#include "json/enum_text.hpp"
#include "json/record.hpp"
#include "json/value.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace json = tarvex_platform::json;

// generate_area casts 0, 1 or 2 to this type, so the enumerators must stay numbered from zero
// without gaps.
enum class ExitStyle { Solid, Dashed, Dotted };
constexpr auto json_variants(json::Tag<ExitStyle>) {
    return json::variants<ExitStyle>({{ExitStyle::Solid, "Solid"},
                                      {ExitStyle::Dashed, "Dashed"},
                                      {ExitStyle::Dotted, "Dotted"}});
}

struct Exit {
    std::string direction;
    std::int64_t to = 0;
    ExitStyle style = ExitStyle::Solid;
    std::optional<std::string> door;
    float weight = 1;
};
constexpr auto json_fields(json::Tag<Exit>) {
    return json::record("Exit", json::field("direction", &Exit::direction),
                        json::field("to", &Exit::to),
                        json::field("style", &Exit::style).or_default(),
                        json::field("door", &Exit::door).or_default().omit_none(),
                        json::field("weight", &Exit::weight).or_default());
}

struct Room {
    std::int64_t id = 0;
    std::string name;
    std::string description;
    double x = 0;
    double y = 0;
    double z = 0;
    std::optional<std::string> environment;
    std::vector<Exit> exits;
    std::map<std::string, std::string> user_data;
};
constexpr auto json_fields(json::Tag<Room>) {
    return json::record("Room", json::field("id", &Room::id), json::field("name", &Room::name),
                        json::field("description", &Room::description).or_default(),
                        json::field("x", &Room::x), json::field("y", &Room::y),
                        json::field("z", &Room::z), json::field("environment", &Room::environment),
                        json::field("exits", &Room::exits).or_default(),
                        json::field("user_data", &Room::user_data).or_default());
}

struct Area {
    std::string id;
    std::string name;
    std::vector<Room> rooms;
};
constexpr auto json_fields(json::Tag<Area>) {
    return json::record("Area", json::field("id", &Area::id), json::field("name", &Area::name),
                        json::field("rooms", &Area::rooms));
}

// Compared with an estimate, not with real text: at 700 bytes a room, 7,489 rooms count as
// 5,242,300 bytes, still below 5,242,880, so the loop adds one more and ends at 7,490.
constexpr std::size_t kTargetBytes = 5 * 1024 * 1024;
// About what one generated room takes in the pretty layout.
constexpr std::size_t kBytesPerRoom = 700;
constexpr const char* kDirections[] = {"north", "south", "east", "west", "up", "down"};
// Mixes two-, three- and four-byte UTF-8 sequences with quotes and a newline that JSON must
// escape. The third text is split after \x9F because the "e" that follows is a hexadecimal digit
// and would be read into the escape.
constexpr const char* kDescriptions[] = {
    "A narrow passage winds between damp stone walls; water drips somewhere ahead.",
    "Sunlight falls through the canopy onto moss \xE2\x80\x94 a caf\xC3\xA9 sign hangs askew.",
    "Das Stra\xC3\x9F"
    "enpflaster ist nass. \xE6\x97\xA7\xE3\x81\x84\xE5\xA1\x94 "
    "\xF0\x9F\x8F\xB0 stands to the \"north\".\nA second line follows.",
};

// A generated area shaped like the stored map areas: many rooms with numeric ids,
// coordinates, names, multi-line UTF-8 descriptions and nested exit objects.
Area generate_area() {
    // The fixed seed and plain modulus give the same document on every run. Adding, removing or
    // reordering a draw shifts the values after it and so changes what is measured.
    std::mt19937 random(7);
    Area area{.id = "5b1c7f0e-2d4a-4b8e-9c1f-0a6b3d2e8f71", .name = "The Old Quarter", .rooms = {}};
    std::size_t estimate = 0;
    for (std::int64_t id = 1; estimate < kTargetBytes; ++id) {
        Room room;
        room.id = id;
        room.name = fmt::format("Room {} of the old quarter", id);
        room.description = kDescriptions[random() % std::size(kDescriptions)];
        room.x = static_cast<double>(random() % 2000) / 8.0 - 125.0;
        // Many multiples of 0.1 are inexact in a double: 3 * 0.1 gives 0.30000000000000004, unlike
        // the eighths used for x.
        room.y = static_cast<double>(random() % 2000) * 0.1;
        // The draw is unsigned, so it becomes an int before the subtraction; otherwise 0 - 3 would
        // wrap instead of giving -3.
        room.z = static_cast<double>(static_cast<int>(random() % 7) - 3);
        if (random() % 3 == 0) room.environment = "forest";
        const std::size_t exit_count = 1 + random() % 4;
        for (std::size_t e = 0; e < exit_count; ++e) {
            // Braced initialisers run in order, which fixes the order of the draws. Targets reach
            // 39,999 while ids stop at 7,490, so an exit may name a room that was not generated.
            Exit exit{.direction = kDirections[random() % std::size(kDirections)],
                      .to = static_cast<std::int64_t>(random() % 40000),
                      .style = static_cast<ExitStyle>(random() % 3),
                      .door =
                          random() % 5 == 0 ? std::optional<std::string>("oak door") : std::nullopt,
                      .weight = static_cast<float>(random() % 100) / 10.0f};
            room.exits.push_back(std::move(exit));
        }
        if (random() % 4 == 0) room.user_data["visited_at"] = "2024-05-01T12:00:00Z";
        estimate += kBytesPerRoom;
        area.rooms.push_back(std::move(room));
    }
    return area;
}

const std::string& map_area_text() {
    static const std::string text = json::to_text(generate_area()).value();
    return text;
}

void bm_json_reader_map_area(benchmark::State& state) {
    const std::string& text = map_area_text();
    for (auto _ : state) {
        // The result is destroyed at the end of each pass, so freeing the rooms counts in the
        // time.
        auto area = json::from_text<Area>(text);
        if (!area) state.SkipWithError(area.error().message().c_str());
        benchmark::DoNotOptimize(area);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    // Reports the real length, since the room count rests on an estimate.
    state.counters["document_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(bm_json_reader_map_area)->Unit(benchmark::kMillisecond);

void bm_json_parse_value_map_area(benchmark::State& state) {
    const std::string& text = map_area_text();
    for (auto _ : state) {
        auto value = json::parse(text);
        if (!value) state.SkipWithError(value.error().message().c_str());
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(bm_json_parse_value_map_area)->Unit(benchmark::kMillisecond);

} // namespace
