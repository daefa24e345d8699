#pragma once

#include "error/error.hpp"
#include "session/runtime/matcher/aho_corasick.hpp"
#include "session/runtime/matcher/prefilter.hpp"
#include "session/runtime/matcher/regex.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvex_core::session::runtime::matcher {

/// One pattern for a build: its text, and its compiled expression when the caller already
/// holds one, so that it is shared instead of compiled again.
struct PatternSource {
    std::string text;
    std::optional<Regex> compiled;
};

/// An immutable, ordered set of patterns that answers which of them match a text. Each
/// pattern's number is its position in the build list. Plain literal patterns are found all
/// at once by one automaton; regular expressions are tried only when the literal fragments
/// their matches need occur in the text (or, lacking fragments, a byte they need); the few
/// expressions whose syntax the prefilter does not follow are tried on every text. How a pattern is
/// found never changes whether it matches: every pattern means what it means as a `Regex`, searched
/// anywhere in the text.
///
/// The set owns its parts (compiled expressions are shared with their other holders) and
/// refers to nothing else. `matches` may be called from several threads at once.
class PatternSet {
public:
    /// The set of `patterns`. Fails with "failed to build literal pattern matcher" or
    /// "failed to build prefiltered regex set" when a size limit is exceeded, and with
    /// "invalid pattern: " and the pattern when one does not compile; the cause tells more.
    [[nodiscard]] static Result<PatternSet> build(std::vector<std::string> patterns);
    /// As above; the compiled expressions given are shared, not compiled again.
    [[nodiscard]] static Result<PatternSet> build(std::vector<PatternSource> patterns);
    /// The set of no patterns.
    [[nodiscard]] static PatternSet empty();

    /// The distinct numbers of the patterns that match somewhere in `text`, ascending.
    /// Never fails: a pattern whose match hits a limit counts as not matching.
    [[nodiscard]] std::vector<std::size_t> matches(std::string_view text) const;

    /// Every pattern, in build order.
    [[nodiscard]] const std::vector<std::string>& patterns() const { return patterns_; }
    /// Numbers of the patterns searched as plain literals, ascending.
    [[nodiscard]] const std::vector<std::size_t>& literal_ids() const { return literal_ids_; }
    /// Numbers of the expressions of the prefiltered set, ascending: each is tried when its
    /// fragments occur in the text, or on every text when it needs none.
    [[nodiscard]] const std::vector<std::size_t>& regex_ids() const { return regex_ids_; }
    /// Numbers of the expressions the prefilter refused, tried on every text, ascending.
    [[nodiscard]] std::vector<std::size_t> standalone_ids() const;

    /// How many expressions the calling thread has run through the engine in `matches` so
    /// far, of every set: what the prefilter failed to rule out, plus the standalone ones.
    [[nodiscard]] static std::uint64_t expressions_run_on_this_thread();

private:
    PatternSet() = default;

    std::vector<std::string> patterns_;
    std::vector<std::size_t> literal_ids_;
    PrefilteredSet regex_set_;
    std::vector<std::size_t> regex_ids_;
    std::vector<std::pair<std::size_t, Regex>> standalone_regexes_;
    // The literals, numbered first, and the expressions' fragments after them, found in one
    // pass; a set too large for one automaton keeps the fragments in a second one.
    AhoCorasick searcher_;
    std::optional<AhoCorasick> fragment_searcher_;
};

} // namespace tarvex_core::session::runtime::matcher
