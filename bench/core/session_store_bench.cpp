/*
 * Measures a session store turn by turn: values go in through store_write, and
 * store_deliver_watches then closes the turn. One benchmark builds a new store per iteration and
 * reads back what it wrote before delivering. The other keeps one store with its watches across
 * iterations, so its setup stays outside the timed loop.
 */
#include "session/runtime/store/session_store.hpp"

#include "json/value.hpp"
#include "session/runtime/store/store_watch.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace tarvex_core::session::runtime;
using namespace tarvex_core::session::runtime::store;
namespace json = tarvex_platform::json;

const Origin kGmcp{Origin::Protocol{ProtocolKind::Gmcp}};

// Spreads the leaves a hundred to a room, with no path repeated: i = 1234 gives rooms/r12/hp34,
// and a count of 1,000 fills r0 to r9.
std::vector<StorePath> room_paths(std::int64_t count) {
    std::vector<StorePath> paths;
    paths.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        paths.push_back({"rooms", "r" + std::to_string(i / 100), "hp" + std::to_string(i % 100)});
    }
    return paths;
}

// N writes, N reads in the writing isolate, then the turn's commit and delivery.
void bm_session_store_writes_then_reads_one_turn(benchmark::State& state) {
    const std::vector<StorePath> paths = room_paths(state.range(0));
    const json::Value value(std::uint64_t{42});
    for (auto _ : state) {
        // A fresh store makes the writes add new paths instead of replacing the last iteration's;
        // building and destroying it is timed too.
        SessionStore store;
        for (const StorePath& path : paths) {
            benchmark::DoNotOptimize(store_write(store, kGmcp, path, value, IsolateId{}, 0));
        }
        for (const StorePath& path : paths) {
            benchmark::DoNotOptimize(store_get_node(store, kGmcp, path, IsolateId{}));
        }
        benchmark::DoNotOptimize(store_deliver_watches(store));
    }
    // Doubled because a path is written once and read once: 1,000 paths count as 2,000 items per
    // iteration.
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(bm_session_store_writes_then_reads_one_turn)
    ->Arg(1'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);

// One write per turn with 1,000 watches, half of them on the written state.
void bm_session_store_watch_delivery(benchmark::State& state) {
    SessionStore store;
    for (std::uint64_t i = 0; i < 1'000; ++i) {
        // Even i goes under vitals, 500 watches in all; the 250 per_write ones, multiples of 4,
        // are all among them.
        const bool related = i % 2 == 0;
        (void)store_watch(store, {.path = {related ? "vitals" : "room", "w" + std::to_string(i)},
                                  .origin = kGmcp,
                                  .watcher = IsolateId{},
                                  .callback_id = i,
                                  .per_write = i % 4 == 0});
    }
    const json::Value value = *json::parse(R"({"hp":100,"mp":50,"maxhp":120})");
    std::uint64_t deliveries = 0;
    for (auto _ : state) {
        (void)store_write(store, kGmcp, {"vitals"}, value, IsolateId{}, 0);
        deliveries += store_deliver_watches(store).deliveries.size();
    }
    state.counters["deliveries_per_turn"] =
        static_cast<double>(deliveries) / static_cast<double>(state.iterations());
}
BENCHMARK(bm_session_store_watch_delivery);

} // namespace
