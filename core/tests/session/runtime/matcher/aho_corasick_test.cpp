/*
 * Checks the multi-pattern search with hand-written cases and with seeded random sets compared
 * against std::string::find. Patterns pass through built() to become an automaton, and
 * find_sorted() searches a text with it and sorts the reported ids, which are positions in the
 * pattern list. The caller owns the scratch and hands the same one to many searches and
 * automatons, so the results must not depend on what an earlier search left in it.
 */
#include "session/runtime/matcher/aho_corasick.hpp"

#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime::matcher {
namespace {

using tarvex_testing::IsOk;
using Found = std::vector<std::uint32_t>;

// Sorting makes the result independent of the order in which find_all reports. Duplicates are
// kept, so an id reported twice fails the comparison: "ab" in "ababab" must give {0}, not {0, 0,
// 0}.
Found find_sorted(const AhoCorasick& automaton, std::string_view text,
                  AhoCorasickScratch& scratch) {
    Found found;
    automaton.find_all(text, scratch, found);
    std::sort(found.begin(), found.end());
    return found;
}

// A failed build is recorded as a test failure and an empty automaton is returned, so the caller
// carries on without dereferencing an error.
AhoCorasick built(const std::vector<std::string>& patterns) {
    Result<AhoCorasick> automaton = AhoCorasick::build(patterns);
    EXPECT_THAT(automaton, IsOk());
    return automaton ? std::move(*automaton) : AhoCorasick{};
}

struct FindCase {
    std::string_view name;
    std::vector<std::string> patterns;
    std::string_view text;
    Found expected;
};

void expect_finds(std::span<const FindCase> cases) {
    AhoCorasickScratch scratch;
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find_sorted(built(c.patterns), c.text, scratch), c.expected);
    }
}

TEST(AhoCorasick, FindsEveryPatternOnceIncludingOverlaps) {
    // Matching is by byte. In "café" the final é is C3 A9, so both "é" and the lone byte A9 are
    // found, giving {0, 2}, while "ré" is absent. In "ushers", "she" and "he" end at the same byte
    // and "hers" ends later, which gives {0, 1, 2}. Identical patterns each keep their own id.
    const FindCase cases[] = {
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
    expect_finds(cases);
}

TEST(AhoCorasick, AgreesWithAPlainSubstringSearch) {
    // The fixed seed makes a failure repeatable with the same standard library.
    constexpr std::uint32_t kSeed = 99;
    std::mt19937 random(kSeed);
    // Small alphabets make shared prefixes, long failure chains and busy states; the wide
    // one gives the root and its children more edges than the sparse form holds.
    const std::string alphabets[] = {"ab", "abc", "abcdefghijklmnopqrstuvwxyz"};
    AhoCorasickScratch scratch;
    for (const std::string& alphabet : alphabets) {
        std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
        // Lengths run from 1 to max_length, so no random word is empty; the empty pattern is left
        // to the hand-written cases.
        const auto word = [&](std::size_t max_length) {
            std::string text(1 + random() % max_length, ' ');
            for (char& c : text)
                c = alphabet[letter(random)];
            return text;
        };
        // Few patterns leave most byte pairs starting none, so the root skips them.
        for (int round = 0; round < 40; ++round) {
            std::vector<std::string> patterns;
            // Only 2 + 4 + ... + 64 = 126 different words of up to six letters exist over "ab", so
            // 200 patterns must contain duplicates there, and each duplicate has to be reported
            // under its own id.
            for (int i = 0; i < (round % 2 == 0 ? 200 : 3); ++i)
                patterns.push_back(word(6));
            const AhoCorasick automaton = built(patterns);
            for (int t = 0; t < 50; ++t) {
                const std::string text = word(40);
                Found expected;
                for (std::uint32_t i = 0; i < patterns.size(); ++i) {
                    // Visits the patterns in order and adds each index at most once, which is the
                    // same ascending form that find_sorted returns.
                    if (text.find(patterns[i]) != std::string::npos) expected.push_back(i);
                }
                ASSERT_EQ(find_sorted(automaton, text, scratch), expected) << text;
            }
        }
    }
}

// Sets whose every pattern is three bytes or more are skipped through on several leading bytes
// at once, up to eight; matches that start in a text's last few bytes are the edge.
TEST(AhoCorasick, LongPatternSetsFindMatchesUpToTheTextsEnd) {
    // The two "same first bytes" patterns agree on all eight leading bytes and differ only in the
    // ninth, so "zabcdefgh2" must give {1} alone. "one byte short" requires that a pattern cut off
    // by the end of the text is not reported.
    const FindCase cases[] = {
        {"overlapping", {"abcab", "cabca"}, "xabcabcax", {0, 1}},
        {"prefix of another", {"the orc", "the orc lair"}, "to the orc lair", {0, 1}},
        {"prefix at the end", {"the orc", "the orc lair"}, "see the orc", {0}},
        {"whole text", {"abcdefghij"}, "abcdefghij", {0}},
        {"one byte short", {"abcdefghij"}, "abcdefghi", {}},
        {"at the end, shorter than a word", {"end"}, "the end", {0}},
        {"at the end of a long text", {"wyrm"}, "a crimson wyrm", {0}},
        {"text shorter than the patterns", {"abcd", "bcdef"}, "abc", {}},
        {"UTF-8",
         {"caf\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
         "un caf\xC3\xA9 d'\xC3\xA9t\xC3\xA9",
         {0, 1}},
        {"case-sensitive", {"The Orc"}, "the orc", {}},
        {"same first bytes", {"abcdefgh1", "abcdefgh2"}, "zabcdefgh2", {1}},
    };
    expect_finds(cases);

    AhoCorasickScratch scratch;
    constexpr std::uint32_t kSeed = 7;
    std::mt19937 random(kSeed);
    // Letters are drawn byte by byte, so the two bytes of é also turn up apart and the texts are
    // often invalid UTF-8.
    const std::string alphabet = "abc \xC3\xA9";
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    const auto word = [&](std::size_t length) {
        std::string text(length, ' ');
        for (char& c : text)
            c = alphabet[letter(random)];
        return text;
    };
    // Lengths span shortest to shortest + 3, so the sets cover patterns below, at and above eight
    // bytes; a shortest of 6 gives 6 to 9.
    for (std::size_t shortest = 3; shortest <= 10; ++shortest) {
        for (int round = 0; round < 20; ++round) {
            std::vector<std::string> patterns;
            for (int i = 0; i < (round % 2 == 0 ? 100 : 2); ++i)
                patterns.push_back(word(shortest + random() % 4));
            const AhoCorasick automaton = built(patterns);
            for (int t = 0; t < 40; ++t) {
                // Some texts end in a pattern, so matches run into the last byte; the longer
                // ones take several blocks of either width, the last moved back.
                std::string text = word(random() % 90);
                // Odd turns leave the random text as it is, and its length may then be 0.
                if (t % 2 == 0) text += patterns[random() % patterns.size()];
                Found expected;
                for (std::uint32_t i = 0; i < patterns.size(); ++i) {
                    if (text.find(patterns[i]) != std::string::npos) expected.push_back(i);
                }
                ASSERT_EQ(find_sorted(automaton, text, scratch), expected) << text;
            }
        }
    }
}

// The same id stands for different patterns here: on "abcd", 1 is "bc" for the first automaton and
// "cd" for the second. Alternating searches over automatons of different sizes must not mix their
// results through the shared scratch.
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
