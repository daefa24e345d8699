#include "session/connection/protocol_event.hpp"
#include "session/connection/telnet.hpp"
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
using tarvex_core::session::connection::TelnetState;
using tarvex_core::session::connection::VtProcessor;

constexpr std::size_t kStreamBytes = 4 * 1024 * 1024;

// What a busy game server sends: room descriptions, chat and combat in 16, 256 and true
// colours, OSC 8 links, accented and emoji text, CR LF line ends, prompts ended by IAC GA and
// the odd GMCP message. A fixed seed, so every run measures the same bytes.
std::string game_stream() {
    std::mt19937 random(7);
    const std::string_view words[] = {"the",
                                      "goblin",
                                      "caf\xC3\xA9",
                                      "\xE2\x80\x94",
                                      "north",
                                      "sword",
                                      "\xF0\x9F\x97\xA1",
                                      "gl\xC3\xB6wing",
                                      "hits",
                                      "you",
                                      "\xE6\x9D\xB1\xE4\xBA\xAC",
                                      "tavern"};
    std::string stream;
    stream.reserve(kStreamBytes + 1024);
    while (stream.size() < kStreamBytes) {
        switch (random() % 6) {
        case 0:
            stream += fmt::format("\x1B[1;3{}m", random() % 8);
            break;
        case 1:
            stream += fmt::format("\x1B[38;5;{}m", random() % 256);
            break;
        case 2:
            stream += fmt::format("\x1B[38;2;{};{};{}m\x1B[48;2;{};{};{}m", random() % 256,
                                  random() % 256, random() % 256, random() % 64, random() % 64,
                                  random() % 64);
            break;
        case 3:
            stream += "\x1B]8;;send:look%20north\x1B\\north\x1B]8;;\x1B\\ ";
            break;
        case 4:
            stream += "\x1B]8;;https://example.test/help\x1B\\help\x1B]8;;\x1B\\ ";
            break;
        default:
            stream += "\x1B[0m";
            break;
        }
        const int count = 3 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            stream += words[random() % std::size(words)];
            stream += ' ';
        }
        if (random() % 3 == 0) stream += "\r\n";
        if (random() % 40 == 0) stream += "\x1B[32m<100hp 50mv>\x1B[0m \xFF\xF9";
        if (random() % 200 == 0) {
            stream += "\xFF\xFA\xC9"
                      "Char.Vitals {\"hp\":100,\"maxhp\":120,\"mv\":50}\xFF\xF0";
        }
    }
    return stream;
}

// Telnet, VT and styled lines as a connection runs them, fed in chunks of `state.range(0)`
// bytes, each followed by the end-of-chunk step.
void bm_vt_pipeline(benchmark::State& state) {
    const std::string stream = game_stream();
    const auto chunk_bytes = static_cast<std::size_t>(state.range(0));
    const auto raw_capture = std::make_shared<std::atomic<bool>>(false);
    std::int64_t lines = 0;
    std::string replies;
    for (auto _ : state) {
        const auto sink = [&lines](ProtocolEvent event) {
            if (std::holds_alternative<ReceivedLine>(event)) ++lines;
            benchmark::DoNotOptimize(event);
        };
        TelnetState telnet(sink);
        VtProcessor vt(sink, raw_capture);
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

} // namespace
