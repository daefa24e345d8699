/*
 * Sorts patterns into three groups and answers a text query by combining their results. Building
 * classifies each pattern as a plain literal, an expression the prefilter accepts, or an
 * expression kept on its own, and records its build number. Literals and expression fragments then
 * go into one automaton when it can be built, otherwise into two. A query runs the automaton
 * first, because its fragment hits decide which prefiltered expressions are tried, then runs the
 * standalone ones and merges the numbers. Working buffers are per thread, so const queries share
 * no mutable state.
 */
#include "session/runtime/matcher/pattern_set.hpp"

#include "logging/log.hpp"
#include "session/runtime/matcher/literal_classifier.hpp"

#include <algorithm>
#include <cstdlib>

namespace tarvex_core::session::runtime::matcher {
namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_core::session::runtime::matcher"};

// One thread's search state, kept between calls so that a line matching nothing allocates
// nothing.
struct SearchScratch {
    AhoCorasickScratch search;
    AhoCorasickScratch fragment_search;
    PrefilterScratch prefilter;
    // Used twice in one query: first for automaton hits, later for positions within the
    // prefiltered set.
    std::vector<std::uint32_t> found;
    std::vector<std::uint32_t> fragments_found;
    std::vector<std::size_t> numbers;
};

// The buffers are shared by every set queried on this thread, so a query must clear the vectors it
// fills before using them.
SearchScratch& thread_scratch() {
    thread_local SearchScratch scratch;
    return scratch;
}

Result<AhoCorasick> literal_search(std::span<const std::string> literals) {
    Result<AhoCorasick> built = AhoCorasick::build(literals);
    if (!built) {
        return std::unexpected(
            std::move(built.error()).context("failed to build literal pattern matcher"));
    }
    return built;
}

Result<AhoCorasick> fragment_search(std::span<const std::string> fragments) {
    Result<AhoCorasick> built = AhoCorasick::build(fragments);
    if (!built) {
        return std::unexpected(std::move(built.error())
                                   .context("fragment search")
                                   .context("failed to build prefiltered regex set"));
    }
    return built;
}

std::vector<PatternSource> sources_of(std::vector<std::string> patterns) {
    std::vector<PatternSource> sources;
    sources.reserve(patterns.size());
    for (std::string& pattern : patterns) {
        sources.push_back(PatternSource{.text = std::move(pattern), .compiled = std::nullopt});
    }
    return sources;
}

// The error carries the pattern text, since the caller passes it on without adding which pattern
// failed.
Result<Regex> compile_alone(const PatternSource& source) {
    if (source.compiled) return *source.compiled;
    Result<Regex> regex = Regex::compile(source.text);
    if (!regex) {
        return std::unexpected(std::move(regex.error()).context("invalid pattern: " + source.text));
    }
    return regex;
}

} // namespace

Result<PatternSet> PatternSet::build(std::vector<std::string> patterns) {
    return build(sources_of(std::move(patterns)));
}

Result<PatternSet> PatternSet::build(std::vector<PatternSource> sources) {
    PatternSet set;
    std::vector<std::string> literal_texts;
    std::vector<std::size_t> regex_candidates;
    for (std::size_t number = 0; number < sources.size(); ++number) {
        std::optional<std::string> literal = literal_text_of(sources[number].text);
        if (literal) {
            literal_texts.push_back(std::move(*literal));
            set.literal_ids_.push_back(number);
        } else {
            regex_candidates.push_back(number);
        }
    }

    PrefilteredSetBuilder builder;
    // Candidates are visited in ascending build order, which keeps the id lists ascending.
    for (const std::size_t number : regex_candidates) {
        const PatternSource& source = sources[number];
        const Regex* compiled = source.compiled ? &*source.compiled : nullptr;
        // An accepted push takes the next position in the prefiltered set, so appending here keeps
        // regex_ids_[position] equal to the build number. If candidates 1, 4 and 6 are pushed and
        // 4 is refused, regex_ids_ is {1, 6} and position 1 means pattern 6.
        if (builder.push(source.text, compiled)) {
            set.regex_ids_.push_back(number);
            continue;
        }
        // A refusal covers both syntax the prefilter does not follow and a pattern that does not
        // compile. Compiling alone tells them apart: success keeps the expression as standalone,
        // failure ends the build.
        Result<Regex> regex = compile_alone(source);
        if (!regex) {
            // Too many literals is told before any invalid pattern.
            if (Result<AhoCorasick> literals = literal_search(literal_texts); !literals) {
                return std::unexpected(std::move(literals.error()));
            }
            return std::unexpected(std::move(regex.error()));
        }
        set.standalone_regexes_.emplace_back(number, std::move(*regex));
    }
    set.regex_set_ = std::move(builder).build();

    const std::vector<std::string>& fragments = set.regex_set_.fragments();
    std::vector<std::string> searched = std::move(literal_texts);
    const std::size_t literal_count = searched.size();
    // Fragments go after the literals, so an id below the literal count is a literal and the rest
    // are fragments shifted by that count. With 2 literals, id 3 is fragment 1.
    searched.insert(searched.end(), fragments.begin(), fragments.end());
    if (Result<AhoCorasick> both = AhoCorasick::build(searched)) {
        set.searcher_ = std::move(*both);
    } else {
        // The joint build failed, so the fragments are cut off again and each half gets its own
        // automaton. The build fails only if one half cannot be built by itself, and a literal
        // failure is reported first.
        searched.resize(literal_count);
        Result<AhoCorasick> literals = literal_search(searched);
        if (!literals) return std::unexpected(std::move(literals.error()));
        Result<AhoCorasick> alone = fragment_search(fragments);
        if (!alone) return std::unexpected(std::move(alone.error()));
        set.searcher_ = std::move(*literals);
        set.fragment_searcher_ = std::move(*alone);
    }

    // The texts are moved out last because the loops above still read them from sources.
    set.patterns_.reserve(sources.size());
    for (PatternSource& source : sources)
        set.patterns_.push_back(std::move(source.text));
    return set;
}

PatternSet PatternSet::empty() {
    Result<PatternSet> set = build(std::vector<std::string>{});
    // The return type has no room for an error, so a failure here ends the process.
    if (!set) {
        logging::error(kLog, "an empty PatternSet always builds: {}", set.error().full_text());
        std::abort();
    }
    return std::move(*set);
}

std::vector<std::size_t> PatternSet::matches(std::string_view text) const {
    SearchScratch& scratch = thread_scratch();
    scratch.numbers.clear();

    scratch.found.clear();
    scratch.fragments_found.clear();
    searcher_.find_all(text, scratch.search, scratch.found);
    const std::size_t literal_count = literal_ids_.size();
    for (const std::uint32_t found : scratch.found) {
        if (found < literal_count) {
            scratch.numbers.push_back(literal_ids_[found]);
        } else {
            scratch.fragments_found.push_back(static_cast<std::uint32_t>(found - literal_count));
        }
    }
    // When this second automaton exists, the first holds literals only, so the loop above added no
    // fragments. Its ids already start at 0 and need no shift.
    if (fragment_searcher_) {
        fragment_searcher_->find_all(text, scratch.fragment_search, scratch.fragments_found);
    }

    // The automaton hits have been split up by now, so the buffer can be reused for expression
    // positions.
    scratch.found.clear();
    regex_set_.find_matches(text, scratch.fragments_found, scratch.prefilter, scratch.found);
    for (const std::uint32_t position : scratch.found) {
        scratch.numbers.push_back(regex_ids_[position]);
    }

    for (const auto& [number, regex] : standalone_regexes_) {
        if (regex.is_match(text)) scratch.numbers.push_back(number);
    }
    scratch.prefilter.expressions_run += standalone_regexes_.size();

    // Returning early here avoids the allocation that copying the result would need.
    if (scratch.numbers.empty()) return {};
    // The three groups were appended one after another, so their numbers interleave, and unique
    // drops only neighbouring equals. For example {5, 2, 5} becomes {2, 5}.
    std::sort(scratch.numbers.begin(), scratch.numbers.end());
    scratch.numbers.erase(std::unique(scratch.numbers.begin(), scratch.numbers.end()),
                          scratch.numbers.end());
    // This copies the vector, leaving the thread's buffer and its capacity for the next query.
    return scratch.numbers;
}

// The count is never reset here, so the cost of one query is the difference between two readings
// on the same thread.
std::uint64_t PatternSet::expressions_run_on_this_thread() {
    return thread_scratch().prefilter.expressions_run;
}

std::vector<std::size_t> PatternSet::standalone_ids() const {
    std::vector<std::size_t> numbers;
    numbers.reserve(standalone_regexes_.size());
    for (const auto& [number, regex] : standalone_regexes_)
        numbers.push_back(number);
    return numbers;
}

} // namespace tarvex_core::session::runtime::matcher
