#include "session/runtime/matcher/aho_corasick.hpp"

#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime::matcher {
namespace {

using tarvex_testing::IsOk;
using Found = std::vector<std::uint32_t>;

Found find_sorted(const AhoCorasick& automaton, std::string_view text,
                  AhoCorasickScratch& scratch) {
    Found found;
    automaton.find_all(text, scratch, found);
    std::sort(found.begin(), found.end());
    return found;
}

AhoCorasick built(const std::vector<std::string>& patterns) {
    Result<AhoCorasick> automaton = AhoCorasick::build(patterns);
    EXPECT_THAT(automaton, IsOk());
    return automaton ? std::move(*automaton) : AhoCorasick{};
}

TEST(AhoCorasick, FindsEveryPatternOnceIncludingOverlaps) {
    struct Case {
        std::string_view name;
        std::vector<std::string> patterns;
        std::string_view text;
        Found expected;
    };
    const Case cases[] = {
        {"no patterns", {}, "abc", {}},
        {"repeated occurrence", {"ab"}, "ababab", {0}},
        {"overlapping", {"aba", "bab"}, "ababa", {0, 1}},
        {"suffix of another", {"she", "he", "hers", "his"}, "ushers", {0, 1, 2}},
        {"identical patterns", {"x", "x", "y"}, "x", {0, 1}},
        {"empty pattern", {"", "zz"}, "", {0}},
        {"at the very end", {"end"}, "the end", {0}},
        {"no match", {"orc", "troll"}, "a kobold", {}},
        {"multi-byte", {"é", "ré", "\xa9"}, "café", {0, 2}},
        {"high bytes", {"\xff\xfe"}, "a\xff\xfe", {0}},
        {"case-sensitive", {"Orc"}, "orc", {}},
    };
    AhoCorasickScratch scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find_sorted(built(c.patterns), c.text, scratch), c.expected);
    }
}

TEST(AhoCorasick, AgreesWithAPlainSubstringSearch) {
    constexpr std::uint32_t kSeed = 99;
    std::mt19937 random(kSeed);
    // Small alphabets make shared prefixes, long failure chains and busy states; the wide
    // one gives the root and its children more edges than the sparse form holds.
    const std::string alphabets[] = {"ab", "abc", "abcdefghijklmnopqrstuvwxyz"};
    AhoCorasickScratch scratch;
    for (const std::string& alphabet : alphabets) {
        std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
        const auto word = [&](std::size_t max_length) {
            std::string text(1 + random() % max_length, ' ');
            for (char& c : text)
                c = alphabet[letter(random)];
            return text;
        };
        // Few patterns leave most byte pairs starting none, so the root skips them.
        for (int round = 0; round < 40; ++round) {
            std::vector<std::string> patterns;
            for (int i = 0; i < (round % 2 == 0 ? 200 : 3); ++i)
                patterns.push_back(word(6));
            const AhoCorasick automaton = built(patterns);
            for (int t = 0; t < 50; ++t) {
                const std::string text = word(40);
                Found expected;
                for (std::uint32_t i = 0; i < patterns.size(); ++i) {
                    if (text.find(patterns[i]) != std::string::npos) expected.push_back(i);
                }
                ASSERT_EQ(find_sorted(automaton, text, scratch), expected) << text;
            }
        }
    }
}

TEST(AhoCorasick, OneScratchServesSeveralAutomatons) {
    const AhoCorasick first = built({"ab", "bc"});
    const AhoCorasick second = built({"bc", "cd", "de", "ef"});
    AhoCorasickScratch scratch;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(find_sorted(first, "abcd", scratch), (Found{0, 1}));
        EXPECT_EQ(find_sorted(second, "abcd", scratch), (Found{0, 1}));
        EXPECT_EQ(find_sorted(second, "def", scratch), (Found{2, 3}));
    }
}

} // namespace
} // namespace tarvex_core::session::runtime::matcher
