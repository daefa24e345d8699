/*
 * Measures the throughput of a VtProcessor on its own, with no telnet step before it. A 1 MiB
 * stream goes in as 4096-byte chunks, each followed by `end_of_chunk()`, and the sink counts the
 * finished lines among the pieces that come out.
 */
#include "session/connection/vt_processor.hpp"

#include "support/game_stream.hpp"
#include "support/joined_lines.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

using tarvex_core::session::connection::ProtocolEvent;
using tarvex_core::session::connection::ReceivedLine;
using tarvex_core::session::connection::VtProcessor;
using tarvex_core::session::runtime::ReceivedPiece;

constexpr std::size_t kChunkBytes = 4096;

void bm_vt_processor_recorded_session(benchmark::State& state) {
    const std::string input = tarvex_bench::game_stream({.bytes = 1024 * 1024, .seed = 42});
    const auto raw_capture = std::make_shared<std::atomic<bool>>(false);
    std::int64_t lines = 0;
    for (auto _ : state) {
        // A new processor for each pass, so no parser state from the end of the stream reaches the
        // next pass over its start.
        VtProcessor vt(tarvex_bench::joining_sink([&lines](ReceivedPiece& piece) {
                           if (std::holds_alternative<ReceivedLine>(piece)) ++lines;
                           benchmark::DoNotOptimize(piece);
                       }),
                       raw_capture);
        for (std::size_t at = 0; at < input.size(); at += kChunkBytes) {
            // `substr` cuts the length at the end of the input, so a last chunk shorter than 4096
            // bytes needs no special case.
            vt.feed(std::string_view(input).substr(at, kChunkBytes));
            vt.end_of_chunk();
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
    // `lines` runs on across the iterations, so unlike the byte count it is not multiplied by
    // them.
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(bm_vt_processor_recorded_session)->Unit(benchmark::kMillisecond);

} // namespace
