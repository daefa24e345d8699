/*
 * Times the filling of an automation registry with game triggers, in sets of 1,000 and 10,000. One
 * benchmark stops when the set is loaded and the other also sends one line through the registry,
 * so the gap between their figures is roughly the cost of that line. Both build a new registry in
 * each iteration, so no iteration finds triggers left by the one before.
 */
#include "session/runtime/automation/automation_registry.hpp"
#include "session/runtime/automation/run_automations.hpp"
#include "support/trigger_set.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

namespace automation = tarvex_core::session::runtime::automation;
using tarvex_core::session::StyledLine;
using tarvex_records::terminal_text::SharedText;

// A player's saved triggers into a fresh registry, as a session loads them at its start.
void bm_trigger_load(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        // Held in an optional so that `reset()` can destroy it while the clock is stopped; a plain
        // local would be destroyed at the end of the body, with the clock running again.
        std::optional<automation::AutomationRegistry> registry(std::in_place, SharedText(";"));
        if (!tarvex_bench::add_game_triggers(*registry, count)) {
            state.SkipWithError("trigger did not compile");
            break;
        }
        // Dropping the set is not part of loading it.
        state.PauseTiming();
        registry.reset();
        state.ResumeTiming();
    }
    // Counts triggers, not loads, so the two sizes compare directly: 50 iterations of 1,000
    // triggers are 50,000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(bm_trigger_load)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// As above, and the first received line, which builds the trigger matchers.
void bm_trigger_load_and_first_line(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    // Built once and shared by the iterations, so its allocation stays out of the figure.
    const auto line = std::make_shared<const StyledLine>(StyledLine{.text = "A quiet room."});
    for (auto _ : state) {
        std::optional<automation::AutomationRegistry> registry(std::in_place, SharedText(";"));
        if (!tarvex_bench::add_game_triggers(*registry, count)) {
            state.SkipWithError("trigger did not compile");
            break;
        }
        automation::ActionQueue actions;
        benchmark::DoNotOptimize(automation::registry_process_line(*registry, actions, line));
        state.PauseTiming();
        registry.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(bm_trigger_load_and_first_line)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

} // namespace
