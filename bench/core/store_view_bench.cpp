#include "session/runtime/store/store_watch.hpp"
#include "support/script_session.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

namespace {

using tarvex_bench::ScriptSession;

constexpr int kOpsPerScript = 1000;
constexpr int kWatches = 100;
// Writes left in the open batch before each measure.
constexpr int kJournal = 10'000;

// A user state read through its live view (`value.a.b.c`, arg 0) or written with `set(path)`
// (arg 1), with 100 watches on it and 10,000 writes open in the turn's journal. Between
// scripts the turn is committed and the journal filled again, outside the measure.
void bm_store_view(benchmark::State& state) {
    const bool writes = state.range(0) != 0;
    ScriptSession scripts({}, {});
    if (!scripts.start()) {
        state.SkipWithError("scripts not built");
        return;
    }
    const auto setup = scripts.compile(
        "", fmt::format("globalThis.s = __tarvex_user_api.createState('bench');"
                        "s.value = {{ a: {{ b: {{ c: 1 }} }} }};"
                        "{{ const view = __tarvex_interop_consumer('user').state('bench');"
                        "  for (let i = 0; i < {}; ++i) view.watch('a.b', () => {{}}); }} 'ok'",
                        kWatches));
    const auto fill = scripts.compile(
        "", fmt::format("for (let i = 0; i < {}; ++i) s.set('k' + (i % 500), i); 'ok'", kJournal));
    const auto measured = scripts.compile(
        "", writes
                ? fmt::format("for (let i = 0; i < {}; ++i) s.set('a.b.c', i); 'ok'", kOpsPerScript)
                : fmt::format("{{ let sum = 0; for (let i = 0; i < {}; ++i) sum += s.value.a.b.c;"
                              "  sum === {} ? 'ok' : 'wrong ' + sum; }}",
                              kOpsPerScript, kOpsPerScript));
    if (!setup || !fill || !measured || scripts.run("", *setup) != "ok") {
        state.SkipWithError("state not made");
        return;
    }
    auto& store = scripts.session().state().store;
    for (auto _ : state) {
        state.PauseTiming();
        benchmark::DoNotOptimize(
            tarvex_core::session::runtime::store::store_deliver_watches(store));
        if (scripts.run("", *fill) != "ok") {
            state.SkipWithError("journal not filled");
            return;
        }
        state.ResumeTiming();
        const std::string done = scripts.run("", *measured);
        if (done != "ok") {
            state.SkipWithError(done.c_str());
            return;
        }
    }
    state.counters["seconds_per_op"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kOpsPerScript,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(bm_store_view)->ArgName("set")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
