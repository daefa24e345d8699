/*
 * Measures how fast area documents are read from and written to JSON text at three sizes,
 * reporting time and bytes per second. Reading is timed directly from pretty and compact text, and
 * also through an intermediate parsed value; writing is timed in both forms. The areas are
 * generated before the timed loops.
 */
#include "map/area_with_details.hpp"
#include "map/map_json.hpp"
#include "support/generated_area.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tarvex_cloud::map;

// Must stay above the benchmark registrations: they run during static initialisation, in order of
// definition, and rooms_arguments reads this list at that point.
const std::vector<int> kRoomCounts = {1'000, 10'000, 100'000};

void rooms_arguments(benchmark::internal::Benchmark* bench) {
    for (int rooms : kRoomCounts)
        bench->Arg(rooms);
    bench->Unit(benchmark::kMillisecond);
}

// Expects the bytes of one round and multiplies them by the number of rounds, so it must be called
// after the loop.
void set_bytes(benchmark::State& bench, std::size_t bytes) {
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(bytes));
}

// A local area file read from its text.
void bm_map_records_read_text(benchmark::State& bench) {
    const std::string text = map_to_text(
        tarvex_bench::generated_area(static_cast<int>(bench.range(0))), MapTextForm::Pretty);
    for (auto _ : bench)
        benchmark::DoNotOptimize(map_from_text<AreaWithDetails>(text));
    set_bytes(bench, text.size());
}
BENCHMARK(bm_map_records_read_text)->Apply(rooms_arguments);

// A cache file or a cloud answer read from its text: no indentation to skip.
void bm_map_records_read_compact_text(benchmark::State& bench) {
    const std::string text = map_to_text(
        tarvex_bench::generated_area(static_cast<int>(bench.range(0))), MapTextForm::Compact);
    for (auto _ : bench)
        benchmark::DoNotOptimize(map_from_text<AreaWithDetails>(text));
    set_bytes(bench, text.size());
}
BENCHMARK(bm_map_records_read_compact_text)->Apply(rooms_arguments);

// A cloud answer: parsed whole, then taken apart.
void bm_map_records_read_value(benchmark::State& bench) {
    const std::string text = map_to_text(
        tarvex_bench::generated_area(static_cast<int>(bench.range(0))), MapTextForm::Compact);
    for (auto _ : bench) {
        // Parsing is inside the loop, so the time covers both steps. The text is made as in the
        // compact benchmark above, and the difference between the two shows the cost of the
        // intermediate value.
        auto value = parse_answer(text);
        benchmark::DoNotOptimize(map_from_value<AreaWithDetails>(*value));
    }
    set_bytes(bench, text.size());
}
BENCHMARK(bm_map_records_read_value)->Apply(rooms_arguments);

void bm_map_records_write(benchmark::State& bench, MapTextForm form) {
    const AreaWithDetails area = tarvex_bench::generated_area(static_cast<int>(bench.range(0)));
    // The size is known only once the text has been written. Each round writes the same area in
    // the same form, so the last size holds for all.
    std::size_t bytes = 0;
    for (auto _ : bench) {
        const std::string text = map_to_text(area, form);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    set_bytes(bench, bytes);
}
// The second argument becomes part of the benchmark's name and the third is passed as the form.
BENCHMARK_CAPTURE(bm_map_records_write, pretty, MapTextForm::Pretty)->Apply(rooms_arguments);
BENCHMARK_CAPTURE(bm_map_records_write, compact, MapTextForm::Compact)->Apply(rooms_arguments);

} // namespace
