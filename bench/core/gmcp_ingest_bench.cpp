/*
 * Measures the cost of taking in one GMCP message and committing the session store, under three
 * kinds of traffic: one payload repeated, payloads that change, and names that change. Each
 * benchmark keeps its state, store and catalogue for the whole run, so what earlier messages left
 * there affects the later ones. Payloads and names are formatted before the timed loop.
 */
#include "session/runtime/gmcp/gmcp_ingest.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

namespace {

using namespace tarvex_core::session::runtime;

// One message per run-loop turn: ingest, then the turn's commit.
void ingest_one(gmcp::GmcpState& state, store::SessionStore& store,
                catalogue::RuntimeCatalogue& catalogue, std::string_view name,
                std::string_view data) {
    benchmark::DoNotOptimize(gmcp::gmcp_ingest_message(state, store, catalogue, name, data));
    benchmark::DoNotOptimize(store::store_commit(store));
}

// Only `hp` varies, and it appears twice: 4210 gives `"hp":"4210"` and a `string` that starts with
// `H:4210/4210`.
std::string vitals(int hp) {
    return fmt::format(R"({{"hp":"{}","maxhp":"4210","mp":"3890","maxmp":"3890","ep":"17400",)"
                       R"("maxep":"17400","wp":"16320","maxwp":"16320","nl":"43",)"
                       R"("string":"H:{}/4210 M:3890/3890"}})",
                       hp, hp);
}

// A server that repeats the same vitals (idle character): the payload cache answers.
void bm_gmcp_ingest_repeated_vitals(benchmark::State& bench) {
    gmcp::GmcpState state = gmcp::gmcp_runtime_state_new(gmcp::SharedGmcpEnabled{});
    store::SessionStore store;
    catalogue::RuntimeCatalogue catalogue;
    const std::string data = vitals(4210);
    for (auto _ : bench)
        ingest_one(state, store, catalogue, "Char.Vitals", data);
    // One message an iteration, so the item rate reads as messages per second.
    bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(bm_gmcp_ingest_repeated_vitals);

// Vitals that change with every message (a fight): parsed every time.
void bm_gmcp_ingest_changing_vitals(benchmark::State& bench) {
    gmcp::GmcpState state = gmcp::gmcp_runtime_state_new(gmcp::SharedGmcpEnabled{});
    store::SessionStore store;
    catalogue::RuntimeCatalogue catalogue;
    // Hit points run from 4000 to 4063 and then start again. Neighbouring payloads differ even at
    // the wrap, so no message equals the one just before it.
    std::vector<std::string> payloads;
    for (int hp = 0; hp < 64; ++hp)
        payloads.push_back(vitals(4000 + hp));
    std::size_t next = 0;
    for (auto _ : bench) {
        ingest_one(state, store, catalogue, "Char.Vitals", payloads[next]);
        next = (next + 1) % payloads.size();
    }
    bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(bm_gmcp_ingest_changing_vitals);

// 2,000 distinct message names in turn: more than the payload cache and the catalogue keep.
void bm_gmcp_ingest_distinct_names(benchmark::State& bench) {
    // The first two parts of a name repeat every 280 values; the trailing `i` is what keeps names
    // distinct, as in `Module0.Sub0.Item0` and `Module0.Sub0.Item280`.
    constexpr int kNames = 2'000;
    gmcp::GmcpState state = gmcp::gmcp_runtime_state_new(gmcp::SharedGmcpEnabled{});
    store::SessionStore store;
    catalogue::RuntimeCatalogue catalogue;
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i)
        names.push_back(fmt::format("Module{}.Sub{}.Item{}", i % 40, i % 7, i));
    // All names carry the same payload, so the name is the only thing that varies.
    const std::string data = R"({"id":"12345","name":"a rusty dagger","attrib":"wt"})";
    std::size_t next = 0;
    for (auto _ : bench) {
        ingest_one(state, store, catalogue, names[next], data);
        next = (next + 1) % names.size();
    }
    bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(bm_gmcp_ingest_distinct_names);

} // namespace
