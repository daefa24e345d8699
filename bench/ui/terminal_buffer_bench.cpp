/*
 * Times replaying one prepared list of updates into a terminal buffer that is already full. The
 * updates are built and the buffer filled before the timed loop, so neither adds to the result.
 */
#include "terminal_buffer/terminal_buffer.hpp"

#include "support/buffer_updates.hpp"
#include "support/game_stream.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

namespace tb = tarvex_ui::terminal_buffer;
using tarvex_core::session::runtime::BufferUpdate;

constexpr std::uint64_t kScrollbackRows = 100000;

/// A recorded-style session (colours, OSC 8 links, prompts) as the GUI receives it.
std::vector<BufferUpdate> session_updates(std::size_t bytes) {
    return tarvex_bench::buffer_updates(tarvex_bench::game_stream({.bytes = bytes, .seed = 42}));
}

// Counts on a throwaway buffer limited to one row, reading `total` rather than the number of rows
// held, which the limit keeps small.
std::uint64_t started_rows(const std::vector<BufferUpdate>& updates) {
    tb::TerminalBuffer counter = tb::terminal_buffer_new(1);
    for (const BufferUpdate& update : updates) {
        tb::apply_buffer_update(counter, update);
    }
    return counter.total;
}

// Fragments and line ends into a buffer kept full at 100,000 rows, so every new row evicts.
void bm_terminal_buffer_push(benchmark::State& state) {
    const std::vector<BufferUpdate> updates = session_updates(4 * 1024 * 1024);
    tb::TerminalBuffer buffer = tb::terminal_buffer_new(kScrollbackRows);
    // Size is checked only between whole passes, so the updates must add rows or this never ends.
    while (buffer.rows.size() < kScrollbackRows) {
        for (const BufferUpdate& update : updates) {
            tb::apply_buffer_update(buffer, update);
        }
    }
    const std::uint64_t rows = started_rows(updates);
    for (auto _ : state) {
        for (const BufferUpdate& update : updates) {
            tb::apply_buffer_update(buffer, update);
        }
        benchmark::DoNotOptimize(buffer.total);
    }
    // `kIsRate` divides by the measured time: 50,000 rows a pass over 20 iterations in 2 seconds
    // reports 500,000.
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(bm_terminal_buffer_push)->Unit(benchmark::kMillisecond);

} // namespace
