#pragma once

#include "error/error.hpp"
#include "session/runtime/matcher/pattern_set.hpp"
#include "session/runtime/matcher/regex.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime::matcher {

/// One `PatternSet` over the pattern lists of many automations, with the tables that lead
/// from a pattern number back to the automation and to the pattern's place in its list.
/// Pattern numbers run over the automations in list order and, within one, over its
/// patterns in order, so ascending numbers sort by automation first.
struct AutomationMatcher {
    /// For each pattern number, the index of its automation in the full list it came from.
    std::vector<std::size_t> pattern_owners;
    /// For each pattern number, its position in its automation's pattern list, from 0.
    std::vector<std::size_t> pattern_positions;
    PatternSet set = PatternSet::empty();
};

/// Collects the patterns of many automations in matcher order, then builds the matcher.
class AutomationMatcherBuilder {
public:
    /// Adds every pattern of the automation at index `owner` of the full list. Automations
    /// are added in list order; one without patterns takes no numbers. The compiled
    /// expressions are shared with the set, not compiled again.
    void add_automation(std::size_t owner, std::span<const Regex> patterns);
    /// As above, from pattern texts, which the build compiles as far as it needs.
    void add_automation(std::size_t owner, std::span<const std::string> patterns);

    /// The matcher; fails only as `PatternSet::build` does, in practice at a size limit.
    [[nodiscard]] Result<AutomationMatcher> build() &&;

private:
    void add_tables(std::size_t owner, std::size_t count);

    std::vector<PatternSource> sources_;
    std::vector<std::size_t> owners_;
    std::vector<std::size_t> positions_;
};

/// What the trigger matchers take of one trigger; the spans borrow the trigger's lists for
/// the duration of the build.
struct TriggerPatterns {
    std::span<const Regex> patterns;
    std::span<const Regex> raw_patterns;
    /// The trigger also runs on partial (prompt) lines.
    bool prompt = false;
    bool has_line_limit = false;
};

/// The four trigger matchers and the triggers with a line limit, built together.
struct TriggerMatchers {
    /// Every trigger's `patterns`, for the displayed text of complete lines.
    AutomationMatcher plain;
    /// Every trigger's `raw_patterns`, for the raw form of complete lines.
    AutomationMatcher raw;
    /// The `patterns` of prompt triggers only, for partial lines; owners still index the
    /// full trigger list.
    AutomationMatcher prompt;
    /// The `raw_patterns` of prompt triggers only.
    AutomationMatcher prompt_raw;
    /// Indices of the triggers that have a line limit, ascending, enabled or not.
    std::vector<std::size_t> line_limit_triggers;
};

/// All trigger matchers, from scratch, from the full trigger list in order. Fails with the
/// first matcher's failure; then nothing is built.
[[nodiscard]] Result<TriggerMatchers>
build_trigger_matchers(std::span<const TriggerPatterns> triggers);

/// The alias matcher from each alias's `patterns`, in list order.
[[nodiscard]] Result<AutomationMatcher>
build_alias_matcher(std::span<const std::span<const Regex>> aliases);

} // namespace tarvex_core::session::runtime::matcher
