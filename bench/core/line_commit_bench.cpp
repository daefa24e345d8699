#include "channel/bounded.hpp"
#include "channel/unbounded.hpp"
#include "session/connection/protocol_event.hpp"
#include "session/connection/vt_processor.hpp"
#include "session/runtime/run_loop.hpp"
#include "session/runtime/session_runtime_state.hpp"
#include "support/game_stream.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace channel = tarvex_platform::channel;
namespace connection = tarvex_core::session::connection;
namespace runtime = tarvex_core::session::runtime;
using tarvex_core::session::SharedLine;
using tarvex_core::session::SharedText;

// The complete lines of a realistic game stream, as the VT processor makes them.
std::vector<SharedLine> game_lines() {
    std::vector<SharedLine> lines;
    const auto raw_capture = std::make_shared<std::atomic<bool>>(false);
    connection::VtProcessor vt(
        [&lines](connection::ProtocolEvent event) {
            if (auto* line = std::get_if<connection::ReceivedLine>(&event))
                lines.push_back(std::move(line->line));
        },
        raw_capture);
    vt.feed(tarvex_bench::game_stream({.bytes = 2 * 1024 * 1024, .seed = 11}));
    return lines;
}

// Received lines through the run loop's commit and flush into output batches, with no
// triggers, while a GUI stand-in thread drains the bounded output channel. A flush follows
// every `state.range(0)` lines, as after each received chunk.
void bm_line_commit(benchmark::State& state) {
    const std::vector<SharedLine> lines = game_lines();
    const auto lines_per_chunk = static_cast<std::size_t>(state.range(0));
    constexpr std::size_t kOutputCapacity = 64;
    for (auto _ : state) {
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
            // An unspawned handle is generation 0, the generation the lines carry.
            session.connection.emplace([](connection::ConnectionEvent) { return true; },
                                       session.raw_capture);
            for (std::size_t at = 0; at < lines.size(); ++at) {
                (void)runtime_tx.send(runtime::action::ReceivedLine{lines[at], {}});
                if ((at + 1) % lines_per_chunk == 0)
                    (void)runtime_tx.send(runtime::action::FlushOutput{});
            }
            (void)runtime_tx.send(runtime::action::Close{});
            // The channel's pump keeps the io_context busy after the run has ended.
            asio::co_spawn(io, runtime::session_run(session),
                           [&io](std::exception_ptr, bool) { io.stop(); });
            io.run();
        }
        gui.join();
    }
    state.counters["lines_per_second"] = benchmark::Counter(
        static_cast<double>(lines.size()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(bm_line_commit)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

} // namespace
