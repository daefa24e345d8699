/*
 * Flattens the pattern lists of triggers or aliases into one numbered sequence per matcher and
 * builds a pattern set over it. The builder keeps three parallel vectors, sources, owners and
 * positions, in which the same index stands for the same pattern. Each `add_automation` call
 * extends all three, and `build` then moves them out. For triggers this is done four times, once
 * for each pairing of a pattern list with a choice of triggers.
 */
#include "session/runtime/matcher/matcher.hpp"

namespace tarvex_core::session::runtime::matcher {
namespace {

enum class PatternList { Plain, Raw };
enum class Triggers { All, PromptOnly };

Result<AutomationMatcher> build_trigger_matcher(std::span<const TriggerPatterns> triggers,
                                                PatternList list, Triggers taken) {
    AutomationMatcherBuilder builder;
    for (std::size_t index = 0; index < triggers.size(); ++index) {
        const TriggerPatterns& trigger = triggers[index];
        // Skipping still advances `index`, so owners keep their place in the full list: if only
        // trigger 2 is a prompt trigger, its first pattern gets number 0 and owner 2.
        if (taken == Triggers::PromptOnly && !trigger.prompt) continue;
        builder.add_automation(index, list == PatternList::Plain ? trigger.patterns
                                                                 : trigger.raw_patterns);
    }
    return std::move(builder).build();
}

} // namespace

// Must add exactly as many rows as the caller added sources, or later numbers lead to the wrong
// automation. Lists of 2, 0 and 1 patterns give owners 0, 0, 2 and positions 0, 1, 0.
void AutomationMatcherBuilder::add_tables(std::size_t owner, std::size_t count) {
    for (std::size_t position = 0; position < count; ++position) {
        owners_.push_back(owner);
        positions_.push_back(position);
    }
}

void AutomationMatcherBuilder::add_automation(std::size_t owner, std::span<const Regex> patterns) {
    for (const Regex& pattern : patterns) {
        sources_.push_back(PatternSource{.text = pattern.source(), .compiled = pattern});
    }
    add_tables(owner, patterns.size());
}

void AutomationMatcherBuilder::add_automation(std::size_t owner,
                                              std::span<const std::string> patterns) {
    for (const std::string& pattern : patterns) {
        sources_.push_back(PatternSource{.text = pattern, .compiled = std::nullopt});
    }
    add_tables(owner, patterns.size());
}

// Callable only on an rvalue, because it empties the builder: the sources are gone even when the
// set fails to build.
Result<AutomationMatcher> AutomationMatcherBuilder::build() && {
    Result<PatternSet> set = PatternSet::build(std::move(sources_));
    if (!set) return std::unexpected(std::move(set.error()));
    return AutomationMatcher{.pattern_owners = std::move(owners_),
                             .pattern_positions = std::move(positions_),
                             .set = std::move(*set)};
}

Result<TriggerMatchers> build_trigger_matchers(std::span<const TriggerPatterns> triggers) {
    TriggerMatchers matchers;
    struct Row {
        AutomationMatcher& matcher;
        PatternList list;
        Triggers taken;
    };
    // Each row refers to a member of the local `matchers`, so the loop below fills the result in
    // place. A failure returns before `matchers` does, and the matchers already built are dropped
    // with it.
    const Row rows[] = {
        {matchers.plain, PatternList::Plain, Triggers::All},
        {matchers.raw, PatternList::Raw, Triggers::All},
        {matchers.prompt, PatternList::Plain, Triggers::PromptOnly},
        {matchers.prompt_raw, PatternList::Raw, Triggers::PromptOnly},
    };
    for (const Row& row : rows) {
        Result<AutomationMatcher> matcher = build_trigger_matcher(triggers, row.list, row.taken);
        if (!matcher) return std::unexpected(std::move(matcher.error()));
        row.matcher = std::move(*matcher);
    }
    for (std::size_t index = 0; index < triggers.size(); ++index) {
        if (triggers[index].has_line_limit) matchers.line_limit_triggers.push_back(index);
    }
    return matchers;
}

Result<AutomationMatcher> build_alias_matcher(std::span<const std::span<const Regex>> aliases) {
    AutomationMatcherBuilder builder;
    for (std::size_t index = 0; index < aliases.size(); ++index) {
        // An alias with no patterns adds no rows, yet the aliases after it keep their own index as
        // owner.
        builder.add_automation(index, aliases[index]);
    }
    return std::move(builder).build();
}

} // namespace tarvex_core::session::runtime::matcher
