#include "session/runtime/automation/run_automations.hpp"

#include "support/game_stream.hpp"
#include "support/trigger_set.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tarvex_core::session::runtime::automation;
using tarvex_core::session::SharedLine;
using tarvex_core::session::StyledLine;
using tarvex_records::terminal_text::SharedText;

constexpr std::size_t kAutomationLines = 4'000;
// One received line in a hundred fires a trigger.
constexpr std::size_t kAutomationMatchingEvery = 100;

// Times `lines` round and round through the registry's triggers.
void run_registry_lines(benchmark::State& state, AutomationRegistry& registry,
                        const std::vector<SharedLine>& lines) {
    ActionQueue actions;
    // The first line builds the matchers and expressions compile on first use: keep it out.
    for (const SharedLine& line : lines)
        benchmark::DoNotOptimize(registry_process_line(registry, actions, line));
    actions.clear();

    std::size_t next = 0;
    std::size_t queued = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(registry_process_line(registry, actions, lines[next]));
        next = (next + 1) % lines.size();
        if (next == 0) {
            queued += actions.size();
            actions.clear();
        }
    }
    queued += actions.size();
    state.SetItemsProcessed(state.iterations());
    // Each firing queues its commands: two a firing of the template set, one of the game set.
    state.counters["actions_per_line"] =
        static_cast<double>(queued) / static_cast<double>(state.iterations());
}

void bm_registry_process_line(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    AutomationRegistry registry(SharedText(";"));
    if (!tarvex_bench::add_template_triggers(registry, count)) {
        state.SkipWithError("trigger did not compile");
        return;
    }
    const std::vector<SharedLine> lines =
        tarvex_bench::trigger_test_lines(kAutomationLines, count, kAutomationMatchingEvery);
    run_registry_lines(state, registry, lines);
}
BENCHMARK(bm_registry_process_line)->Arg(0)->Arg(1'000)->Arg(10'000);

// The displayed texts of a game stream's lines: SGR sequences dropped, and each prompt (ended
// by IAC GA) left out.
std::vector<SharedLine> game_line_texts(const std::string& bytes) {
    std::vector<SharedLine> lines;
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const char byte = bytes[at];
        if (byte == '\x1B') {
            at = bytes.find('m', at);
        } else if (byte == '\xFF') {
            text.clear();
            ++at;
        } else if (byte == '\r') {
            lines.push_back(std::make_shared<const StyledLine>(StyledLine{.text = text}));
            text.clear();
            ++at;
        } else {
            text += byte;
        }
    }
    return lines;
}

// The matching part of the session throughput run: its game triggers over its stream's lines,
// one in a hundred firing one.
void bm_registry_process_game_line(benchmark::State& state) {
    constexpr std::size_t kGameLines = 20'000;
    constexpr std::size_t kStride = 37;
    const auto count = static_cast<std::size_t>(state.range(0));
    AutomationRegistry registry(SharedText(";"));
    if (!tarvex_bench::add_game_triggers(registry, count)) {
        state.SkipWithError("trigger did not compile");
        return;
    }
    tarvex_bench::GameLinesOptions options{.lines = kGameLines};
    if (count > 0) {
        options.firing_text = [count](std::size_t n) {
            return tarvex_bench::game_firing_line(n * kStride % count);
        };
    }
    run_registry_lines(state, registry, game_line_texts(tarvex_bench::game_lines(options).bytes));
}
BENCHMARK(bm_registry_process_game_line)->Arg(0)->Arg(10'000);

} // namespace
