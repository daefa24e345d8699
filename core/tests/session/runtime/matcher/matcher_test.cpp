/*
 * Checks the tables that lead a pattern number back to the trigger or alias it came from. Triggers
 * are reduced to views and built into four matchers plus a list of line-limited triggers; aliases
 * get a single matcher, and the builder is also driven directly from pattern texts. In each
 * matcher, pattern numbers follow the order of the automations and then the order of patterns
 * within each one.
 */
#include "session/runtime/matcher/matcher.hpp"

#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_core::session::runtime::matcher {
namespace {

using tarvex_testing::HasError;
using tarvex_testing::IsOk;
using Numbers = std::vector<std::size_t>;
using Texts = std::vector<std::string>;

// A pattern that fails to compile is reported and left out, so later positions would shift; the
// tests pass valid patterns only.
std::vector<Regex> regexes(const Texts& patterns) {
    std::vector<Regex> compiled;
    for (const std::string& pattern : patterns) {
        Result<Regex> regex = Regex::compile(pattern);
        EXPECT_THAT(regex, IsOk());
        if (regex) compiled.push_back(std::move(*regex));
    }
    return compiled;
}

// A trigger as the registry holds it, reduced to what the matchers read.
struct Trigger {
    std::vector<Regex> patterns{};
    std::vector<Regex> raw_patterns{};
    bool prompt = false;
    bool has_line_limit = false;
};

// Views keep the order of the triggers, because a trigger's index in this list is what the owner
// tables hold.
std::vector<TriggerPatterns> views_of(const std::vector<Trigger>& triggers) {
    std::vector<TriggerPatterns> views;
    for (const Trigger& trigger : triggers) {
        views.push_back({.patterns = trigger.patterns,
                         .raw_patterns = trigger.raw_patterns,
                         .prompt = trigger.prompt,
                         .has_line_limit = trigger.has_line_limit});
    }
    return views;
}

// Three parallel lists: pattern number i has the text patterns[i] and is entry positions[i] of
// automation owners[i].
struct Tables {
    Texts patterns;
    Numbers owners;
    Numbers positions;
    bool operator==(const Tables&) const = default;
};

Tables tables_of(const AutomationMatcher& matcher) {
    return {matcher.set.patterns(), matcher.pattern_owners, matcher.pattern_positions};
}

// GoogleTest finds this by argument-dependent lookup and uses it to show the three lists when a
// comparison fails.
void PrintTo(const Tables& tables, std::ostream* out) {
    *out << testing::PrintToString(tables.patterns) << " owners "
         << testing::PrintToString(tables.owners) << " positions "
         << testing::PrintToString(tables.positions);
}

TEST(TriggerMatchers, NumberPatternsByTriggerThenPosition) {
    struct Case {
        std::string_view name;
        std::vector<Trigger> triggers;
        Tables plain;
        Tables raw;
        Tables prompt;
        Tables prompt_raw;
        Numbers line_limit_triggers;
    };
    // Each matcher numbers its patterns from 0. In the second case "z" is number 2 in the plain
    // matcher, owned by trigger 1 at position 0, while "r" is number 0 in the raw one. A prompt
    // trigger stays in the plain and raw tables too, and in the prompt tables it keeps its full
    // index, 1, although it is the only entry. A trigger without patterns can still be listed as
    // line-limited, like trigger 2 in the last case.
    const Case cases[] = {
        {"no triggers", {}, {}, {}, {}, {}, {}},
        {"two triggers, one with a raw pattern",
         {{.patterns = regexes({"x", "y"})},
          {.patterns = regexes({"z"}), .raw_patterns = regexes({"r"})}},
         {{"x", "y", "z"}, {0, 0, 1}, {0, 1, 0}},
         {{"r"}, {1}, {0}},
         {},
         {},
         {}},
        {"prompt matchers skip other triggers but keep full indices",
         {{.patterns = regexes({"a"})},
          {.patterns = regexes({"^HP:"}), .raw_patterns = regexes({"\\e\\[1m"}), .prompt = true}},
         {{"a", "^HP:"}, {0, 1}, {0, 0}},
         {{"\\e\\[1m"}, {1}, {0}},
         {{"^HP:"}, {1}, {0}},
         {{"\\e\\[1m"}, {1}, {0}},
         {}},
        {"only raw patterns",
         {{.raw_patterns = regexes({"r1", "r2"}), .has_line_limit = true},
          {.patterns = regexes({"p"})},
          {.has_line_limit = true}},
         {{"p"}, {1}, {0}},
         {{"r1", "r2"}, {0, 0}, {0, 1}},
         {},
         {},
         {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result<TriggerMatchers> matchers = build_trigger_matchers(views_of(c.triggers));
        ASSERT_THAT(matchers, IsOk());
        EXPECT_EQ(tables_of(matchers->plain), c.plain);
        EXPECT_EQ(tables_of(matchers->raw), c.raw);
        EXPECT_EQ(tables_of(matchers->prompt), c.prompt);
        EXPECT_EQ(tables_of(matchers->prompt_raw), c.prompt_raw);
        EXPECT_EQ(matchers->line_limit_triggers, c.line_limit_triggers);
    }
}

// An empty list is no error: it builds matchers that can be queried, even with empty text.
TEST(TriggerMatchers, EmptyListMatchesNothing) {
    Result<TriggerMatchers> matchers = build_trigger_matchers({});
    ASSERT_THAT(matchers, IsOk());
    EXPECT_THAT(matchers->plain.set.matches("anything"), testing::IsEmpty());
    EXPECT_THAT(matchers->prompt_raw.set.matches(""), testing::IsEmpty());
}

TEST(AliasMatcher, LeadsEachMatchBackToItsAliasAndPosition) {
    const std::vector<std::vector<Regex>> aliases = {
        regexes({"^n$", "^north$"}), {}, regexes({"^look (\\w+)", "^l (\\w+)"})};
    // The spans point into the vectors of aliases, which must outlive them. The second alias has
    // no patterns: it takes up index 1 but no pattern number, so the owners run 0, 0, 2, 2.
    const std::vector<std::span<const Regex>> views(aliases.begin(), aliases.end());
    Result<AutomationMatcher> matcher = build_alias_matcher(views);
    ASSERT_THAT(matcher, IsOk());
    EXPECT_EQ(matcher->pattern_owners, (Numbers{0, 0, 2, 2}));
    EXPECT_EQ(matcher->pattern_positions, (Numbers{0, 1, 0, 1}));
    struct Case {
        std::string_view command;
        Numbers numbers;
    };
    // "l sword" gives number 3, which the tables turn into alias 2, position 1. "look sword"
    // misses that pattern because it needs a space straight after the "l".
    const Case cases[] = {{"north", {1}}, {"l sword", {3}}, {"look sword", {2}}, {"northeast", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(matcher->set.matches(c.command), c.numbers);
    }
}

TEST(AutomationMatcherBuilder, BuildsFromPatternTextsAndReportsInvalidOnes) {
    AutomationMatcherBuilder good;
    const Texts first = {"^kill (\\w+)"};
    const Texts second = {"flee", "run"};
    good.add_automation(0, first);
    good.add_automation(1, second);
    Result<AutomationMatcher> matcher = std::move(good).build();
    ASSERT_THAT(matcher, IsOk());
    // Numbers run on across automations: "^kill" is 0, "flee" is 1 and "run" is 2. The result is
    // ascending, although "run" comes first in the text.
    EXPECT_EQ(matcher->set.matches("run and flee"), (Numbers{1, 2}));
    EXPECT_EQ(matcher->pattern_owners, (Numbers{0, 1, 1}));

    AutomationMatcherBuilder bad;
    const Texts broken = {"ok", "(unclosed"};
    bad.add_automation(0, broken);
    // An invalid pattern shows up at build(), not when it is added, and one is enough to refuse
    // the whole matcher along with its valid pattern.
    EXPECT_THAT(std::move(bad).build(), HasError("invalid pattern: (unclosed"));
}

} // namespace
} // namespace tarvex_core::session::runtime::matcher
