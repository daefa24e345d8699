/*
 * Measures UTF-8 validation, lossy conversion and code point counting over the same kind of input.
 * Each benchmark builds its own copy of the text before its loop and reports throughput in bytes,
 * not characters, so the three rates can be compared directly.
 */
#include "text/utf8.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

// Server output as a client sees it: mostly ASCII with colour sequences, some accented words
// and box-drawing map characters.
std::string session_like_text() {
    const std::string lines[] = {
        "\x1b[1;32mThe Caf\xc3\xa9 of Lost Souls\x1b[0m\r\n",
        "You see a weathered sign here. Exits: north, east, south.\r\n",
        "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x80\xe2\x94\x90 \x1b[33m[HP 120/120 MP 80/95]\x1b[0m\r\n",
        "Bj\xc3\xb6rn says, '\xc2\xbfQu\xc3\xa9 tal? Na\xc3\xafve \xe2\x80\x94 indeed.'\r\n",
    };
    std::string text;
    // The size is checked only between whole sets of lines, so no multi-byte sequence is cut. One
    // set is 187 bytes; 350 sets make 65,450, below 65,536, so a 351st brings the text to 65,637.
    while (text.size() < 64 * 1024) {
        for (const std::string& line : lines)
            text += line;
    }
    return text;
}

void bm_utf8_is_valid(benchmark::State& state) {
    const std::string input = session_like_text();
    for (auto _ : state) {
        benchmark::DoNotOptimize(tarvex_platform::text::is_valid_utf8(input));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(bm_utf8_is_valid);

void bm_utf8_lossy_of_valid_text(benchmark::State& state) {
    const std::string input = session_like_text();
    for (auto _ : state) {
        // The input is already valid, so this times the case with nothing to replace.
        benchmark::DoNotOptimize(tarvex_platform::text::to_valid_utf8_lossy(input));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(bm_utf8_lossy_of_valid_text);

void bm_utf8_count_code_points(benchmark::State& state) {
    const std::string input = session_like_text();
    for (auto _ : state) {
        benchmark::DoNotOptimize(tarvex_platform::text::count_code_points(input));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(bm_utf8_count_code_points);

} // namespace
