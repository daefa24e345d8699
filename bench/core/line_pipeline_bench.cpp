#include "session/runtime/automation/registry_runner.hpp"
#include "session/runtime/automation/run_automations.hpp"
#include "session/runtime/session_runtime_state.hpp"
#include "support/run_loop_session.hpp"
#include "support/trigger_set.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

namespace automation = tarvex_core::session::runtime::automation;
namespace runtime = tarvex_core::session::runtime;
using tarvex_core::session::SharedLine;

constexpr std::size_t kLines = 20'000;
constexpr std::size_t kTriggers = 1'000;
// One received line in a hundred fires a trigger, whose template body queues two commands.
constexpr std::size_t kMatchingEvery = 100;
// A flush after every 16 lines, as after each received chunk of a busy game.
constexpr std::size_t kLinesPerChunk = 16;

// Received lines through the run loop end to end: triggers with template bodies, commit and
// flush into output batches, while a GUI stand-in thread drains the bounded output channel.
// The connection is not started, so the commands the triggers send are answered with the
// not-connected warning instead of a socket write.
void bm_line_pipeline(benchmark::State& state) {
    const std::vector<SharedLine> lines =
        tarvex_bench::trigger_test_lines(kLines, kTriggers, kMatchingEvery);
    for (auto _ : state) {
        state.PauseTiming();
        {
            tarvex_bench::RunLoopSession session;
            runtime::SessionRuntimeState& runtime_state = session.state();
            auto runner =
                std::make_unique<automation::RegistryRunner>(automation::AutomationRegistry(
                    runtime_state.command_separator, runtime_state.raw_capture));
            if (!tarvex_bench::add_template_triggers(runner->registry(), kTriggers)) {
                state.SkipWithError("trigger did not compile");
                break;
            }
            // Matchers build on the first line; keep that one-off out of the measure.
            runtime::ActionQueue warm_up;
            (void)automation::registry_process_line(runner->registry(), warm_up, lines[1]);
            runtime_state.automations = std::move(runner);
            session.queue_lines(lines, kLinesPerChunk);
            state.ResumeTiming();
            session.run();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["lines_per_second"] = benchmark::Counter(
        static_cast<double>(lines.size()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(bm_line_pipeline)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
