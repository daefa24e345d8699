#include "session/connection/vt_processor.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>

namespace {

using tarvex_core::session::connection::ProtocolEvent;
using tarvex_core::session::connection::ReceivedLine;
using tarvex_core::session::connection::VtProcessor;

constexpr std::size_t kSessionBytes = 1024 * 1024;
constexpr std::size_t kChunkBytes = 4096;

// A recorded-session stand-in: room descriptions, chat and combat in 16, 256 and true
// colours, OSC 8 links, accented and emoji text, CR LF line ends and prompts. Generated with
// a fixed seed, so every run measures the same bytes.
std::string colour_heavy_session() {
    std::mt19937 random(42);
    const std::string_view words[] = {"the",
                                      "goblin",
                                      "caf\xC3\xA9",
                                      "\xE2\x80\x94",
                                      "north",
                                      "sword",
                                      "\xF0\x9F\x97\xA1",
                                      "gl\xC3\xB6wing",
                                      "hits",
                                      "\xE6\x9D\xB1\xE4\xBA\xAC",
                                      "you",
                                      "tavern"};
    std::string session;
    session.reserve(kSessionBytes + 512);
    while (session.size() < kSessionBytes) {
        switch (random() % 5) {
        case 0:
            session += fmt::format("\x1B[1;3{}m", random() % 8);
            break;
        case 1:
            session += fmt::format("\x1B[38;5;{}m", random() % 256);
            break;
        case 2:
            session +=
                fmt::format("\x1B[38;2;{};{};{}m", random() % 256, random() % 256, random() % 256);
            break;
        case 3:
            session += "\x1B]8;;send:look%20north\x1B\\north\x1B]8;;\x1B\\ ";
            break;
        default:
            session += "\x1B[0m";
            break;
        }
        const int count = 3 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            session += words[random() % std::size(words)];
            session += ' ';
        }
        if (random() % 3 == 0) session += "\r\n";
        if (random() % 40 == 0) session += "\x1B[32m<100hp 50mv>\x1B[0m ";
    }
    return session;
}

void bm_vt_processor_recorded_session(benchmark::State& state) {
    const std::string input = colour_heavy_session();
    const auto raw_capture = std::make_shared<std::atomic<bool>>(false);
    std::int64_t lines = 0;
    for (auto _ : state) {
        VtProcessor vt(
            [&lines](ProtocolEvent event) {
                if (std::holds_alternative<ReceivedLine>(event)) ++lines;
                benchmark::DoNotOptimize(event);
            },
            raw_capture);
        for (std::size_t at = 0; at < input.size(); at += kChunkBytes) {
            vt.feed(std::string_view(input).substr(at, kChunkBytes));
            vt.end_of_chunk();
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(bm_vt_processor_recorded_session)->Unit(benchmark::kMillisecond);

} // namespace
