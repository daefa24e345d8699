#include "map/area_with_details.hpp"
#include "map/map_json.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tarvex_cloud::map;

constexpr std::string_view kWords[] = {
    "a",     "narrow", "path",   "winds", "through", "the",    "old",    "forest", "where",
    "moss",  "covers", "stones", "and",   "distant", "bells",  "echo",   "under",  "grey",
    "hills", "near",   "river",  "of",    "Bree",    "market", "square", "north",  "gate"};

std::string words(std::mt19937& random, int count) {
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kWords) - 1);
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ' ';
        text += kWords[pick(random)];
    }
    return text;
}

// One area of `rooms` rooms laid on a grid, each with two to three exits, a game-like title
// and description, a property and sometimes tags: about what a mapped game area holds.
AreaWithDetails area_of(int rooms) {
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
        room.x = static_cast<float>(number % 300) * 1.5F;
        room.y = static_cast<float>(number / 300) * -1.5F;
        room.properties.push_back({"terrain", words(random, 1), false});
        if (number % 5 == 0) room.tags = {"SHOP", "INDOORS"};
        room.external_id = std::to_string(100'000 + number);
        const int exits = 2 + number % 2;
        for (int e = 0; e < exits; ++e) {
            Exit& exit = room.exits.emplace_back();
            exit.id.bytes[0] = static_cast<std::uint8_t>(e);
            exit.id.bytes[12] = static_cast<std::uint8_t>(number >> 8);
            exit.id.bytes[15] = static_cast<std::uint8_t>(number);
            exit.from_direction = static_cast<Direction>(e);
            exit.to_area_id = area.area.id;
            exit.to_room_number = (number + e + 1) % rooms;
            exit.to_direction = static_cast<Direction>((e + 2) % 4);
            exit.weight = 1;
        }
    }
    return area;
}

const std::vector<int> kRoomCounts = {1'000, 10'000, 100'000};

void rooms_arguments(benchmark::internal::Benchmark* bench) {
    for (int rooms : kRoomCounts)
        bench->Arg(rooms);
    bench->Unit(benchmark::kMillisecond);
}

void set_bytes(benchmark::State& bench, std::size_t bytes) {
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(bytes));
}

// A local area file read from its text.
void bm_map_records_read_text(benchmark::State& bench) {
    const std::string text =
        map_to_text(area_of(static_cast<int>(bench.range(0))), MapTextForm::Pretty);
    for (auto _ : bench)
        benchmark::DoNotOptimize(map_from_text<AreaWithDetails>(text));
    set_bytes(bench, text.size());
}
BENCHMARK(bm_map_records_read_text)->Apply(rooms_arguments);

// A cloud answer: parsed whole, then taken apart.
void bm_map_records_read_value(benchmark::State& bench) {
    const std::string text =
        map_to_text(area_of(static_cast<int>(bench.range(0))), MapTextForm::Compact);
    for (auto _ : bench) {
        auto value = parse_answer(text);
        benchmark::DoNotOptimize(map_from_value<AreaWithDetails>(*value));
    }
    set_bytes(bench, text.size());
}
BENCHMARK(bm_map_records_read_value)->Apply(rooms_arguments);

void bm_map_records_write(benchmark::State& bench, MapTextForm form) {
    const AreaWithDetails area = area_of(static_cast<int>(bench.range(0)));
    std::size_t bytes = 0;
    for (auto _ : bench) {
        const std::string text = map_to_text(area, form);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    set_bytes(bench, bytes);
}
BENCHMARK_CAPTURE(bm_map_records_write, pretty, MapTextForm::Pretty)->Apply(rooms_arguments);
BENCHMARK_CAPTURE(bm_map_records_write, compact, MapTextForm::Compact)->Apply(rooms_arguments);

} // namespace
