#include "session/connection/protocol_event.hpp"
#include "session/connection/vt_processor.hpp"
#include "support/game_stream.hpp"
#include "support/joined_lines.hpp"
#include "support/run_loop_session.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

namespace connection = tarvex_core::session::connection;
using tarvex_core::session::SharedLine;

// The complete lines of a realistic game stream, as the VT processor makes them.
std::vector<SharedLine> game_lines() {
    std::vector<SharedLine> lines;
    const auto raw_capture = std::make_shared<std::atomic<bool>>(false);
    connection::VtProcessor vt(
        tarvex_bench::joining_sink([&lines](tarvex_core::session::runtime::ReceivedPiece& piece) {
            if (auto* line = std::get_if<connection::ReceivedLine>(&piece))
                lines.push_back(std::move(line->line));
        }),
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
    for (auto _ : state) {
        tarvex_bench::RunLoopSession session;
        session.queue_lines(lines, lines_per_chunk);
        session.run();
    }
    state.counters["lines_per_second"] = benchmark::Counter(
        static_cast<double>(lines.size()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(bm_line_commit)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

} // namespace
