/*
 * Times build_area_list_groups on a nested map of owners, folders and entries that is filled once.
 * Each round hands the call a fresh copy by move, made while the clock is stopped.
 */
#include "windows/map_editor/area_list/area_list_groups.hpp"

#include "uuid/uuid.hpp"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace {

namespace area_list = tarvex_ui::windows::map_editor::area_list;

// 2,000 shared maps in 200 folders of 50 owners, grouped and sorted as a view does.
void area_list_groups(benchmark::State& state) {
    constexpr int kOwners = 50;
    constexpr int kFoldersPerOwner = 4;
    constexpr int kMapsPerFolder = 10;
    std::map<area_list::Uuid, area_list::SharedOwner> owners;
    int made = 0;
    for (int o = 0; o < kOwners; ++o) {
        area_list::SharedOwner& owner = owners[tarvex_platform::uuid::random_uuid_v4()];
        owner.nickname = "Sharer " + std::to_string(o);
        for (int f = 0; f < kFoldersPerOwner; ++f) {
            area_list::SharedFolder& folder =
                owner.folders[tarvex_platform::uuid::random_uuid_v4()];
            // Upper and lower case alternate, so plain byte order, which puts "Dungeons 2" before
            // "dungeons 1", differs from an order that ignores case.
            folder.name = (f % 2 == 0 ? "Dungeons " : "dungeons ") + std::to_string(f);
            for (int m = 0; m < kMapsPerFolder; ++m, ++made) {
                // 7919 shares no factor with 2000, so the numbers 0 to 1999 each come once and out
                // of order: 0, 1919, 1838.
                folder.entries.push_back({.name = (made % 3 == 0 ? "Ärger " : "Keep ") +
                                                  std::to_string(made * 7919 % 2000),
                                          .id = tarvex_platform::uuid::random_uuid_v4()});
            }
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto input = owners;
        state.ResumeTiming();
        benchmark::DoNotOptimize(area_list::build_area_list_groups(std::move(input)));
    }
}
BENCHMARK(area_list_groups)->Unit(benchmark::kMillisecond);

} // namespace
