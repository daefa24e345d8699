#include "channel/bounded.hpp"
#include "channel/unbounded.hpp"
#include "session/runtime/automation/registry_runner.hpp"
#include "session/runtime/automation/run_automations.hpp"
#include "session/runtime/run_loop.hpp"
#include "session/runtime/session_runtime_state.hpp"
#include "support/trigger_set.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <exception>
#include <memory>
#include <thread>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace automation = tarvex_core::session::runtime::automation;
namespace channel = tarvex_platform::channel;
namespace connection = tarvex_core::session::connection;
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
    constexpr std::size_t kOutputCapacity = 64;
    for (auto _ : state) {
        state.PauseTiming();
        asio::io_context io(1);
        auto [output_tx, output_rx] =
            channel::make_bounded<runtime::SessionOutput>(kOutputCapacity);
        auto [runtime_tx, runtime_rx] = channel::make_unbounded<runtime::RuntimeAction>();
        std::thread gui([rx = std::move(output_rx)]() mutable {
            while (auto output = rx.blocking_receive())
                benchmark::DoNotOptimize(output);
        });
        {
            runtime::SessionRuntimeState session{
                .runtime_rx = std::move(runtime_rx),
                .runtime_tx = runtime_tx,
                .output_tx = std::move(output_tx),
                .executor = io.get_executor(),
                .logging_enabled = false,
            };
            session.connection.emplace([](connection::ConnectionEvent) { return true; },
                                       session.raw_capture);
            auto runner = std::make_unique<automation::RegistryRunner>(
                automation::AutomationRegistry(session.command_separator, session.raw_capture));
            if (!tarvex_bench::add_template_triggers(runner->registry(), kTriggers)) {
                state.SkipWithError("trigger did not compile");
                break;
            }
            // Matchers build on the first line; keep that one-off out of the measure.
            runtime::ActionQueue warm_up;
            (void)automation::registry_process_line(runner->registry(), warm_up, lines[1]);
            session.automations = std::move(runner);
            for (std::size_t at = 0; at < lines.size(); ++at) {
                (void)runtime_tx.send(runtime::action::ReceivedLine{lines[at], {}});
                if ((at + 1) % kLinesPerChunk == 0)
                    (void)runtime_tx.send(runtime::action::FlushOutput{});
            }
            (void)runtime_tx.send(runtime::action::Close{});
            state.ResumeTiming();
            asio::co_spawn(io, runtime::session_run(session),
                           [&io](std::exception_ptr, bool) { io.stop(); });
            io.run();
            state.PauseTiming();
        }
        gui.join();
        state.ResumeTiming();
    }
    state.counters["lines_per_second"] = benchmark::Counter(
        static_cast<double>(lines.size()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(bm_line_pipeline)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
