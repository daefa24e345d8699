#include "session/runtime/automation/run_automations.hpp"

#include "support/trigger_set.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tarvex_core::session::runtime::automation;
using tarvex_core::session::SharedLine;
using tarvex_core::session::SharedText;

constexpr std::size_t kAutomationLines = 4'000;
// One received line in a hundred fires a trigger.
constexpr std::size_t kAutomationMatchingEvery = 100;

void bm_registry_process_line(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    AutomationRegistry registry(SharedText(";"));
    ActionQueue actions;
    if (!tarvex_bench::add_template_triggers(registry, count)) {
        state.SkipWithError("trigger did not compile");
        return;
    }
    const std::vector<SharedLine> lines =
        tarvex_bench::trigger_test_lines(kAutomationLines, count, kAutomationMatchingEvery);
    // The first line builds the matchers and expressions compile on first use: keep it out.
    for (const SharedLine& line : lines)
        benchmark::DoNotOptimize(registry_process_line(registry, actions, line));
    actions.clear();

    std::size_t next = 0;
    std::size_t queued = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(registry_process_line(registry, actions, lines[next]));
        next = (next + 1) % lines.size();
        if (next == 0) {
            queued += actions.size();
            actions.clear();
        }
    }
    queued += actions.size();
    state.SetItemsProcessed(state.iterations());
    // Each firing queues its two commands: about 0.02 per line when 1 % of lines fire.
    state.counters["actions_per_line"] =
        static_cast<double>(queued) / static_cast<double>(state.iterations());
}
BENCHMARK(bm_registry_process_line)->Arg(0)->Arg(1'000)->Arg(10'000);

} // namespace
