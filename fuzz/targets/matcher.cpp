// The pattern compiler and matcher: patterns from the first half of the input (one a line)
// built into a pattern set, matched against the lines of the second half, must find exactly
// the patterns whose own expression matches, each tried alone under the same match limits.
#include "session/runtime/matcher/pattern_set.hpp"
#include "session/runtime/matcher/regex.hpp"
#include "support/check.hpp"

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace matcher = tarvex_core::session::runtime::matcher;
using tarvex_fuzz::fail;
using tarvex_fuzz::require;

// Enough patterns and lines for the set's parts to interact, few enough that expressions
// running into their match limit on every line stay within a run's time limit.
constexpr std::size_t kMaxPatterns = 24;
constexpr std::size_t kMaxLines = 8;

std::vector<std::string_view> lines_of(std::string_view text, std::size_t most) {
    std::vector<std::string_view> lines;
    while (lines.size() < most) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string listing(const std::vector<std::string>& patterns) {
    std::string text;
    for (const std::string& pattern : patterns)
        text += "\n  " + pattern;
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view pattern_half = input.substr(0, size / 2);
    const std::string_view text_half = input.substr(size / 2);

    std::vector<std::string> patterns;
    std::vector<matcher::Regex> alone;
    bool all_compile = true;
    std::vector<std::string> written;
    for (const std::string_view pattern : lines_of(pattern_half, kMaxPatterns)) {
        written.emplace_back(pattern);
        auto regex = matcher::Regex::compile(pattern);
        if (!regex) {
            all_compile = false;
            continue;
        }
        patterns.emplace_back(pattern);
        alone.push_back(std::move(*regex));
    }
    auto everything = matcher::PatternSet::build(written);
    if (!all_compile) {
        require(!everything, "a set with a pattern that does not compile is refused");
    }

    auto set = matcher::PatternSet::build(patterns);
    if (!set) {
        fail(std::source_location::current(), "patterns that each compile make no set: {}{}",
             set.error().full_text(), listing(patterns));
    }
    for (const std::string_view text : lines_of(text_half, kMaxLines)) {
        std::vector<std::size_t> expected;
        for (std::size_t i = 0; i < alone.size(); ++i) {
            if (alone[i].is_match(text)) expected.push_back(i);
        }
        const std::vector<std::size_t> found = set->matches(text);
        if (found != expected) {
            fail(std::source_location::current(),
                 "the set finds {} patterns in {:?} where {} match alone; patterns:{}",
                 found.size(), text, expected.size(), listing(patterns));
        }
    }
    return 0;
}
