#include "session/connection/protocol_event.hpp"
#include "session/connection/telnet.hpp"
#include "session/connection/vt_processor.hpp"
#include "support/game_stream.hpp"
#include "support/joined_lines.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

using tarvex_core::session::connection::ProtocolEvent;
using tarvex_core::session::connection::ReceivedLine;
using tarvex_core::session::connection::TelnetState;
using tarvex_core::session::connection::VtProcessor;
using tarvex_core::session::runtime::ReceivedPiece;

// Telnet, VT and styled lines as a connection runs them, fed in chunks of `state.range(0)`
// bytes, each followed by the end-of-chunk step.
void bm_vt_pipeline(benchmark::State& state) {
    const std::string stream =
        tarvex_bench::game_stream({.bytes = 4 * 1024 * 1024, .seed = 7, .telnet_commands = true});
    const auto chunk_bytes = static_cast<std::size_t>(state.range(0));
    const auto raw_capture = std::make_shared<std::atomic<bool>>(false);
    std::int64_t lines = 0;
    std::string replies;
    for (auto _ : state) {
        TelnetState telnet([](ProtocolEvent event) { benchmark::DoNotOptimize(event); });
        VtProcessor vt(tarvex_bench::joining_sink([&lines](ReceivedPiece& piece) {
                           if (std::holds_alternative<ReceivedLine>(piece)) ++lines;
                           benchmark::DoNotOptimize(piece);
                       }),
                       raw_capture);
        for (std::size_t at = 0; at < stream.size(); at += chunk_bytes) {
            replies.clear();
            telnet.receive(std::string_view(stream).substr(at, chunk_bytes), vt, replies);
            vt.end_of_chunk();
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(bm_vt_pipeline)->Arg(1024)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);

// The floor the pipeline is measured against: counting the line feeds of the same stream, in
// the same chunks. On a loaded machine both slow down, so their ratio is the steadier figure.
void bm_newline_count(benchmark::State& state) {
    const std::string stream =
        tarvex_bench::game_stream({.bytes = 4 * 1024 * 1024, .seed = 7, .telnet_commands = true});
    const auto chunk_bytes = static_cast<std::size_t>(state.range(0));
    std::int64_t lines = 0;
    for (auto _ : state) {
        for (std::size_t at = 0; at < stream.size(); at += chunk_bytes) {
            const std::string_view chunk = std::string_view(stream).substr(at, chunk_bytes);
            lines += std::count(chunk.begin(), chunk.end(), '\n');
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(bm_newline_count)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);

} // namespace
