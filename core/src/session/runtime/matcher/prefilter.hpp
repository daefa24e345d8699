#pragma once

#include "session/runtime/matcher/aho_corasick.hpp"
#include "session/runtime/matcher/literal_classifier.hpp"
#include "session/runtime/matcher/regex.hpp"
#include "session/runtime/matcher/required_fragments.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvex_core::session::runtime::matcher {

/// What one thread reuses between searches of prefiltered sets.
struct PrefilterScratch {
    std::vector<std::uint32_t> stamps;
    std::uint32_t generation = 0;
    /// Candidates run through the expression engine so far, for measuring the filter.
    std::uint64_t expressions_run = 0;
};

/// Regular expressions numbered in the order they were pushed, each filed under the literal
/// fragments that its matches need. The caller looks for all fragments in one pass (with
/// whatever else it searches for) and the set tries only the expressions whose fragments
/// occur, plus those that need none. Immutable once built; it shares the compiled expressions
/// it holds.
class PrefilteredSet {
public:
    /// A set of no expressions, which matches nothing.
    PrefilteredSet() = default;

    [[nodiscard]] std::size_t size() const { return expressions_.size(); }
    /// The fragments, numbered by position, that a search looks for.
    [[nodiscard]] const std::vector<std::string>& fragments() const { return fragments_; }

    /// Appends the position of every expression that matches anywhere in `text`, ascending;
    /// `fragments_found` are the numbers of the fragments that occur in it, each once.
    void find_matches(std::string_view text, std::span<const std::uint32_t> fragments_found,
                      PrefilterScratch& scratch, std::vector<std::uint32_t>& matched) const;

private:
    friend class PrefilteredSetBuilder;

    // How a candidate is confirmed: a plain comparison for an anchored literal, which needs
    // no regular-expression engine at all, else the compiled expression.
    struct Expression {
        std::optional<AnchoredLiteral> anchored;
        std::optional<Regex> regex;
        // What a matched text's first and last bytes must be, when known: checked first.
        std::optional<ByteSet> first_byte_of;
        std::optional<ByteSet> last_byte_of;
    };

    bool confirms(std::uint32_t position, std::string_view text, PrefilterScratch& scratch) const;

    std::vector<Expression> expressions_;
    std::vector<std::string> fragments_;
    // For fragment `f`, the expressions filed under it are
    // `filed_[filed_starts_[f] .. filed_starts_[f + 1])`.
    std::vector<std::uint32_t> filed_starts_;
    std::vector<std::uint32_t> filed_;
    // Expressions without a usable fragment, tried on every text that holds one of the
    // bytes they need, when that is known.
    struct Unfiltered {
        std::uint32_t position;
        std::optional<ByteSet> any_byte_of;
    };
    std::vector<Unfiltered> unfiltered_;
    bool any_unfiltered_bytes_ = false;
};

/// Collects the expressions of a `PrefilteredSet`. A refused push leaves the builder as it
/// was, so the caller simply goes on with the next expression.
class PrefilteredSetBuilder {
public:
    /// Adds `pattern` under the next position, or returns false when the set refuses it:
    /// when the fragment extractor does not follow its syntax, or when it does not compile.
    /// `compiled`, when given, is the pattern's compiled expression and is shared, not
    /// compiled again.
    [[nodiscard]] bool push(std::string_view pattern, const Regex* compiled);

    [[nodiscard]] PrefilteredSet build() &&;

private:
    std::vector<PrefilteredSet::Expression> expressions_;
    std::vector<std::string> fragments_;
    std::unordered_map<std::string, std::uint32_t> fragment_numbers_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> filings_; // (fragment, expression)
    std::vector<PrefilteredSet::Unfiltered> unfiltered_;
};

} // namespace tarvex_core::session::runtime::matcher
