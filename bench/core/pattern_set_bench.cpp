/*
 * Generates imitation game lines and trigger patterns from a fixed seed, then times PatternSet in
 * three ways: matching lines, building from pattern texts, and building from expressions compiled
 * beforehand. The corpus and the pattern list each come from a new Generator, so neither depends
 * on how much the other draws, and both rebuild benchmarks see the same patterns for a given
 * count. Setup stays outside the timed loops, and the benchmark argument is the number of
 * patterns.
 */
#include "session/runtime/matcher/pattern_set.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using tarvex_core::session::runtime::matcher::PatternSet;
using tarvex_core::session::runtime::matcher::PatternSource;
using tarvex_core::session::runtime::matcher::Regex;

// The sequence of draws follows from this seed. Adding, removing or reordering a draw shifts what
// later calls return, so timings from before and after such a change cover different data.
constexpr std::uint32_t kPatternSeed = 1234;
constexpr std::size_t kCorpusLines = 4'096;

// Words from these lists go unescaped into patterns as well as into lines, so an entry must not
// contain regex metacharacters.
const std::vector<std::string> kNames = {"Aldric",  "Brienne", "Corvus", "Dagny",  "Élodie",
                                         "Fenwick", "Gorm",    "Hilde",  "Isolde", "Jarek"};
const std::vector<std::string> kMonsters = {
    "goblin", "orc", "troll", "kobold", "wolf", "giant rat", "skeleton", "bandit", "wyvern",
    "ghoul",  "imp", "ogre",  "harpy",  "lich", "basilisk",  "gnoll",    "wight",  "drake"};
const std::vector<std::string> kAdjectives = {"small",  "large",  "angry",   "ancient", "rotting",
                                              "fierce", "sickly", "hulking", "pale",    "scarred"};
const std::vector<std::string> kItems = {"sword",  "shield", "potion", "scroll", "ring",
                                         "amulet", "dagger", "helm",   "gem",    "torch"};

class Generator {
public:
    Generator() : random_(kPatternSeed) {}

    // The list must not be empty, because size() - 1 would wrap around to the largest index. The
    // result refers into the list passed in, so that list has to outlive it.
    const std::string& any(const std::vector<std::string>& words) {
        return words[std::uniform_int_distribution<std::size_t>(0, words.size() - 1)(random_)];
    }
    int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(double probability) { return std::bernoulli_distribution(probability)(random_); }

    // Server output: combat, chatter, room text, prompts, a little UTF-8 and long lines.
    std::string line() {
        // Both bounds are inclusive, so each of the ten kinds has a one in ten chance; 9 falls to
        // the default.
        switch (number(0, 9)) {
        case 0:
            return "The " + any(kAdjectives) + " " + any(kMonsters) + " hits you for " +
                   std::to_string(number(1, 60)) + " damage.";
        case 1:
            return "You hit the " + any(kAdjectives) + " " + any(kMonsters) + " very hard.";
        case 2:
            return any(kNames) + " tells you 'meet me at the " + any(kItems) + " shop'";
        case 3:
            return "[Newbie] " + any(kNames) + ": does anyone know where the " + any(kMonsters) +
                   " lair is?";
        case 4:
            return "<" + std::to_string(number(1, 500)) + "/500hp " +
                   std::to_string(number(1, 300)) + "/300m " + std::to_string(number(1, 200)) +
                   "mv>";
        case 5:
            return "You see a " + any(kAdjectives) + " " + any(kItems) + " lying here.";
        case 6:
            return "Obvious exits: north, east, south and down. The café smells of röstí.";
        case 7:
            return "A " + any(kAdjectives) + " " + any(kMonsters) +
                   " stands here, looking at you with hungry eyes, while the wind howls "
                   "through the ruined archway and rain drums on the broken flagstones.";
        case 8:
            return any(kNames) + " says, 'I have " + std::to_string(number(1, 9999)) + " gold.'";
        default:
            return "You are " + std::string(chance(0.5) ? "hungry" : "thirsty") + ".";
        }
    }

    // A trigger set like players build: mostly literals and anchored prefixes, some
    // expressions with captures and alternations, a few with nothing to filter on.
    std::vector<std::string> patterns(std::size_t count) {
        std::vector<std::string> patterns;
        const std::size_t unfiltered_every = 250;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string id = std::to_string(i);
            // Picks the middle of each block of 250, so 125, 375, 625 and so on. A count of 100
            // therefore has no such pattern, 1,000 has four and 10,000 has forty. The division
            // below numbers them 0, 1, 2 onwards.
            if (i % unfiltered_every == unfiltered_every / 2) {
                patterns.push_back(unfiltered(i / unfiltered_every));
                continue;
            }
            // Of the remaining patterns about 55% are literals, 25% anchored and 20% expressions.
            // The split is random, so exact shares vary with the count.
            const int kind = number(0, 99);
            if (kind < 55) {
                patterns.push_back(literal(id));
            } else if (kind < 80) {
                patterns.push_back(anchored(id));
            } else {
                patterns.push_back(expression(id));
            }
        }
        return patterns;
    }

private:
    // Plain text with no regex syntax. The id keeps two patterns different even when the same
    // words are drawn for both.
    std::string literal(const std::string& id) {
        switch (number(0, 3)) {
        case 0:
            return "The " + any(kAdjectives) + " " + any(kMonsters) + " " + id;
        case 1:
            return any(kNames) + " gives you " + id;
        case 2:
            return "You feel " + any(kAdjectives) + " " + id;
        default:
            return "a " + any(kItems) + " of " + any(kMonsters) + " slaying " + id;
        }
    }

    // Plain text after a leading ^, so a match is possible only at the start of the line.
    std::string anchored(const std::string& id) {
        switch (number(0, 2)) {
        case 0:
            return "^" + any(kNames) + " arrives from the " + id;
        case 1:
            return "^You receive " + id + " experience";
        default:
            return "^The " + any(kMonsters) + " " + id + " dies";
        }
    }

    std::string expression(const std::string& id) {
        switch (number(0, 3)) {
        case 0:
            return "^(\\w+) (?:tells|says to) you '" + id + " (.*)'$";
        case 1:
            return "^The (\\w+) " + any(kMonsters) + " (?:hits|bites|claws) you for (\\d+) " + id;
        case 2:
            // The two named groups are spelled differently on purpose of coverage: (?<who>...) and
            // (?P<item>...) both have to be accepted by the engine.
            return "(?<who>\\w+) buys (?:a|an|the) (?P<item>\\w+) " + id;
        default:
            return "^You (?:kill|slay) the " + any(kMonsters) + " " + id + "(?:!|\\.)";
        }
    }

    // An optional tail keeps each distinct without giving it a fragment.
    static std::string unfiltered(std::size_t n) {
        const std::vector<std::string> forms = {"^<(\\d+)/(\\d+)hp", "^(\\w+)$", "\\b\\d{5,}\\b",
                                                "(?i)^you are (\\w+)\\.$"};
        // The forms take turns: n = 5 gives 5 % 4 = 1, so "^(\w+)$(?:x5)?". As the tail may match
        // nothing, it leaves the set of matching lines as it was.
        return forms[n % forms.size()] + "(?:x" + std::to_string(n) + ")?";
    }

    std::mt19937 random_;
};

std::vector<std::string> corpus() {
    Generator generator;
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < kCorpusLines; ++i)
        lines.push_back(generator.line());
    return lines;
}

// The result has exactly `count` patterns, since the hits replace generated ones instead of being
// appended.
std::vector<std::string> trigger_patterns(std::size_t count) {
    Generator generator;
    // Some triggers on what the corpus says, so that a share of lines match.
    std::vector<std::string> patterns = generator.patterns(count);
    const std::vector<std::string> hits = {"^You are hungry", "tells you 'meet me",
                                           "^(\\w+) says, 'I have (\\d+) gold"};
    // With 100 patterns the hits land at 0, 7 and 14, spread out among the others. The i < count
    // test also keeps a count of 0 away from the modulo and from writing into an empty vector.
    for (std::size_t i = 0; i < hits.size() && i < count; ++i)
        patterns[i * 7 % count] = hits[i];
    return patterns;
}

void bm_pattern_set_match(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<std::string> lines = corpus();
    // A count of 0 builds a set from an empty list, which gives the baseline cost of a call to
    // matches.
    auto built = PatternSet::build(trigger_patterns(count));
    if (!built) {
        state.SkipWithError(built.error().full_text().c_str());
        return;
    }
    const PatternSet& set = *built;
    // Expressions get their machine code on first use, once per session; keep that out.
    for (const std::string& line : lines)
        benchmark::DoNotOptimize(set.matches(line));
    std::size_t next = 0;
    std::size_t matched = 0;
    // Read after the warm-up, so that subtracting it later leaves just the expressions run by the
    // timed loop on this thread.
    const std::uint64_t run_before = PatternSet::expressions_run_on_this_thread();
    for (auto _ : state) {
        const std::vector<std::size_t> numbers = set.matches(lines[next]);
        // Counts lines with at least one match, however many patterns matched.
        matched += numbers.empty() ? 0 : 1;
        benchmark::DoNotOptimize(numbers.data());
        next = (next + 1) % lines.size();
    }
    state.SetItemsProcessed(state.iterations());
    // Expect roughly 0.25 at 100 patterns, from the three hits. At 1,000 it nears 0.4, because the
    // unfiltered forms at 125 and 875 also match prompts and every "You are ..." line.
    state.counters["matching_share"] =
        static_cast<double>(matched) / static_cast<double>(state.iterations());
    // An average, so it can be below 1 when few lines reach an expression. A rise with the pattern
    // count means that more expressions are run for each line.
    state.counters["expressions_run_per_line"] =
        static_cast<double>(PatternSet::expressions_run_on_this_thread() - run_before) /
        static_cast<double>(state.iterations());
}
BENCHMARK(bm_pattern_set_match)->Arg(0)->Arg(100)->Arg(1'000)->Arg(10'000);

// From pattern texts: every expression that needs the engine is compiled.
void bm_pattern_set_rebuild(benchmark::State& state) {
    const std::vector<std::string> patterns =
        trigger_patterns(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // The built set is a temporary that dies within the iteration, so the time includes
        // destroying it.
        benchmark::DoNotOptimize(PatternSet::build(patterns));
    }
    // Items are patterns here, not lines, which makes the rates of different counts comparable.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(bm_pattern_set_rebuild)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// From the automations' compiled expressions, as the registry rebuilds its matchers.
void bm_pattern_set_rebuild_compiled(benchmark::State& state) {
    // Compiling happens in this setup, before timing starts. The patterns equal those of
    // bm_pattern_set_rebuild, so the gap between the two results shows what compiling from text
    // adds.
    std::vector<PatternSource> sources;
    for (const std::string& pattern : trigger_patterns(static_cast<std::size_t>(state.range(0)))) {
        sources.push_back({.text = pattern, .compiled = *Regex::compile(pattern)});
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(PatternSet::build(sources));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(bm_pattern_set_rebuild_compiled)
    ->Arg(100)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond);

} // namespace
