#include "session/runtime/automation/run_automations.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tarvex_core::session::runtime::automation;
using tarvex_core::session::SharedLine;
using tarvex_core::session::SharedText;
using tarvex_core::session::StyledLine;

constexpr std::size_t kLines = 4'000;
// One received line in a hundred fires a trigger.
constexpr std::size_t kMatchingEvery = 100;

// A trigger set of literals, anchored prefixes and expressions with captures, each with a
// template body; trigger `n`'s pattern matches `matching_line(n)` and no ordinary line.
std::string trigger_pattern(std::size_t n) {
    const std::string id = std::to_string(n);
    switch (n % 4) {
    case 0:
        return "You receive " + id + " experience";
    case 1:
        return "^The quest item " + id + " glows";
    case 2:
        return "^(\\w+) tells you 'code " + id + " (.*)'$";
    default:
        return "(?<who>\\w+) buys (?:a|an|the) (?P<item>\\w+) for " + id + " gold";
    }
}

std::string matching_line(std::size_t n) {
    const std::string id = std::to_string(n);
    switch (n % 4) {
    case 0:
        return "You receive " + id + " experience points.";
    case 1:
        return "The quest item " + id + " glows brightly.";
    case 2:
        return "Dagny tells you 'code " + id + " meet me at the inn'";
    default:
        return "Gorm buys a sword for " + id + " gold.";
    }
}

std::string ordinary_line(std::size_t n) {
    const std::string id = std::to_string(n % 97);
    switch (n % 5) {
    case 0:
        return "The angry goblin hits you for " + id + " damage.";
    case 1:
        return "Obvious exits: north, east, south and down. The café smells of röstí.";
    case 2:
        return "<" + id + "/500hp 120/300m 88/200mv>";
    case 3:
        return "A hulking troll stands here, looking at you with hungry eyes, while the wind "
               "howls through the ruined archway.";
    default:
        return "[Newbie] Hilde: does anyone know where the orc lair is?";
    }
}

void bm_registry_process_line(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    AutomationRegistry registry(SharedText(";"));
    ActionQueue actions;
    for (std::size_t n = 0; n < count; ++n) {
        const TriggerPayload payload{
            .body = {AutomationBody::Template{SharedText("say $1 " + std::to_string(n) + ";grin")}},
            .name = SharedText("t" + std::to_string(n)),
            .patterns = std::make_shared<const std::vector<std::string>>(
                std::vector<std::string>{trigger_pattern(n)})};
        if (!registry_insert_trigger(registry, payload)) {
            state.SkipWithError("trigger did not compile");
            return;
        }
    }
    std::vector<SharedLine> lines;
    for (std::size_t i = 0; i < kLines; ++i) {
        const std::string text = i % kMatchingEvery == 0 && count > 0
                                     ? matching_line(i / kMatchingEvery * 37 % count)
                                     : ordinary_line(i);
        lines.push_back(std::make_shared<const StyledLine>(StyledLine{.text = text}));
    }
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
    // Each firing queues its two commands: about 0.02 per line when 1 % of lines fire.
    state.counters["actions_per_line"] =
        static_cast<double>(queued) / static_cast<double>(state.iterations());
}
BENCHMARK(bm_registry_process_line)->Arg(0)->Arg(1'000)->Arg(10'000);

} // namespace
