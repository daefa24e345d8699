/*
 * Checks that a set of patterns reports the same numbers as each pattern would if tried alone,
 * whichever route the set uses for it. Plain literals, expressions found through a required
 * fragment and expressions tried on every text are kept apart inside the set, and their hits come
 * back merged in ascending pattern number. Hand-written cases cover the meaning of patterns, build
 * errors, size limits and the number of expressions run. The random comparison at the end uses
 * RandomPatterns to generate both patterns and texts and the Regex engine as its reference.
 */
#include "session/runtime/matcher/pattern_set.hpp"

#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime::matcher {
namespace {

using tarvex_testing::HasError;
using tarvex_testing::IsOk;
using Numbers = std::vector<std::size_t>;

// Reports a failed build and falls back to the empty set, so the calling test goes on to fail on
// its expected matches without dereferencing an error.
PatternSet built_set(std::vector<std::string> patterns) {
    Result<PatternSet> set = PatternSet::build(std::move(patterns));
    EXPECT_THAT(set, IsOk());
    return set ? std::move(*set) : PatternSet::empty();
}

TEST(PatternSet, EmptySetMatchesNothing) {
    const PatternSet set = PatternSet::empty();
    EXPECT_THAT(set.matches(""), testing::IsEmpty());
    EXPECT_THAT(set.matches("You are hungry."), testing::IsEmpty());
}

TEST(PatternSet, ReportsEachMatchingPatternOnceInAscendingOrder) {
    struct Case {
        std::string_view name;
        std::vector<std::string> patterns;
        std::string_view text;
        Numbers expected;
    };
    // The last two cases guard the extraction of required fragments. In "xa(?#note)*y" the star
    // skips the comment and repeats the "a", so "xy" matches although it lacks "xa". In
    // "(?:a(?i)b|c)d" the flag set in the first branch also covers the "c" of the second but ends
    // with the group, so "Cd" matches. "hp$" means the very end of the text, so a final line feed
    // prevents the match.
    const Case cases[] = {
        {"repeated literal occurrence", {"ab"}, "abab", {0}},
        {"dot is not a literal", {"a.c", "a\\.c"}, "abc", {0}},
        {"escaped dot is a literal", {"a.c", "a\\.c"}, "xa.cx", {0, 1}},
        {"empty pattern on empty text", {""}, "", {0}},
        {"empty pattern on any text", {""}, "anything", {0}},
        {"literals are case-sensitive", {"hello", "(?i)hello"}, "HELLO", {1}},
        {"inline flag also matches lower case", {"hello", "(?i)hello"}, "hello", {0, 1}},
        {"anchor at the start", {"^abc", "abc"}, "abcdef", {0, 1}},
        {"anchor misses inside", {"^abc", "abc"}, "xabc", {1}},
        {"end anchor", {"hp$", "^Ok$"}, "you have 10 hp", {0}},
        {"end anchor excludes a final line feed", {"hp$"}, "10 hp\n", {}},
        {"whole-text anchors", {"hp$", "^Ok$"}, "Ok", {1}},
        {"identical patterns keep both numbers", {"same", "same"}, "the same", {0, 1}},
        {"identical expressions keep both numbers", {"s.me", "s.me"}, "the same", {0, 1}},
        {"overlapping literals", {"aba", "bab", "ab"}, "xababx", {0, 1, 2}},
        {"literal inside a longer literal",
         {"hungry", "are hungry", "ungr"},
         "You are hungry.",
         {0, 1, 2}},
        {"no fragment needed", {"\\d+", "x"}, "42", {0}},
        {"alternation of fragments", {"^(\\w+) (?:tells|says) you"}, "Bob says you", {0}},
        {"alternation of fragments misses", {"^(\\w+) (?:tells|says) you"}, "Bob yells you", {}},
        {"multi-byte literal", {"café", "caf"}, "a café here", {0, 1}},
        {"no match at all", {"orc", "^goblin", "(?i)troll"}, "A kobold is here.", {}},
        {"repetition after a comment", {"xa(?#note)*y"}, "xy", {0}},
        {"caseless flag carries to later branches", {"(?:a(?i)b|c)d"}, "Cd", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(built_set(c.patterns).matches(c.text), c.expected);
    }
}

TEST(PatternSet, MixesLiteralsFilteredAndStandaloneExpressionsByPatternNumber) {
    const std::vector<std::string> patterns = {
        "(?x) tells \\s you", // extended mode: tried on every text
        "tells",              // literal
        "^(\\w+) tells you",  // needs " tells you"
        "\\d+",               // needs nothing
        "nowhere",            // literal, no match
        "(*UCP)gold",         // a verb: tried on every text, no match
    };
    const PatternSet set = built_set(patterns);
    // The three lists together hold each of the numbers 0 to 5 exactly once, so every pattern has
    // one route.
    EXPECT_EQ(set.literal_ids(), (Numbers{1, 4}));
    EXPECT_EQ(set.regex_ids(), (Numbers{2, 3}));
    EXPECT_EQ(set.standalone_ids(), (Numbers{0, 5}));
    // The hits come from all three routes: 0 is tried on every text, 1 is a literal, and 2 and 3
    // are expressions. Number 5 is tried as well but finds no "gold".
    EXPECT_EQ(set.matches("Bob tells you 42"), (Numbers{0, 1, 2, 3}));
    EXPECT_EQ(set.patterns(), patterns);

    // The same patterns in the opposite order report the opposite numbers.
    const std::vector<std::string> reversed(patterns.rbegin(), patterns.rend());
    // Pattern i becomes 5 - i, so the earlier hits 0 to 3 turn into 5 to 2 and are again reported
    // in ascending order.
    EXPECT_EQ(built_set(reversed).matches("Bob tells you 42"), (Numbers{2, 3, 4, 5}));
}

TEST(PatternSet, BuildFailsOnAnInvalidPattern) {
    struct Case {
        std::string pattern;
    };
    // Each pattern is invalid in its own way, yet all must give the same form of error whichever
    // stage refuses them.
    const Case cases[] = {
        {"a(b"},            // refused by the fragment extractor
        {"a{2,1}"},         // accepted by the extractor, refused by the engine
        {"[z-a]x"},         // a backwards range
        {"(?<n>a)(?<n>b)"}, // a repeated group name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // The valid first pattern shows that one bad pattern fails the whole set, and that the
        // error names the bad one.
        EXPECT_THAT(PatternSet::build({"fine", c.pattern}),
                    HasError("invalid pattern: " + c.pattern));
    }
}

TEST(PatternSet, BuildFailsWhenTheLiteralsExceedTheAutomatonLimit) {
    // 4,100 literals of 1,000 bytes need roughly 4.1 million states, which is over the limit; the
    // 3,995 literals of the next test still fit.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::vector<std::string> patterns;
    // Distinct random literals of 1,000 bytes share almost no prefix: about a state a byte.
    for (int i = 0; i < 4'100; ++i) {
        std::string pattern(1'000, ' ');
        for (char& c : pattern)
            c = static_cast<char>(letter(random));
        patterns.push_back(std::move(pattern));
    }
    EXPECT_THAT(PatternSet::build(std::move(patterns)),
                HasError("failed to build literal pattern matcher"));
}

// Literals just under the automaton limit and fragments that take the total past it: the set
// still builds, with the fragments searched on their own, and finds both kinds.
TEST(PatternSet, ASetTooLargeForOneAutomatonStillFindsLiteralsAndExpressions) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> letter('a', 'z');
    const auto letters = [&](std::size_t count) {
        std::string text(count, ' ');
        for (char& c : text)
            c = static_cast<char>(letter(random));
        return text;
    };
    // The literals take about 3,995,000 states. Each expression adds a space and 32 letters, 33
    // bytes, so a thousand of them bring the total to about 4,028,000.
    constexpr std::size_t kLiterals = 3'995;
    constexpr std::size_t kExpressions = 1'000;
    std::vector<std::string> patterns;
    for (std::size_t i = 0; i < kLiterals; ++i)
        patterns.push_back(letters(1'000));
    std::vector<std::string> tails;
    for (std::size_t i = 0; i < kExpressions; ++i) {
        tails.push_back(letters(32));
        patterns.push_back("(\\d+) " + tails.back());
    }
    // Copied out before build() takes the patterns by move; tails is kept for the same reason, to
    // make texts that match.
    const std::string literal = patterns[7];
    Result<PatternSet> set = PatternSet::build(std::move(patterns));
    ASSERT_THAT(set, IsOk());
    EXPECT_EQ(set->matches("<" + literal + ">"), Numbers({7}));
    // The expressions were added after all the literals, so the one with tails[3] is number 3,995
    // + 3 = 3,998.
    EXPECT_EQ(set->matches("12 " + tails[3]), Numbers({kLiterals + 3}));
    EXPECT_EQ(set->matches(literal + " 5 " + tails[999]), Numbers({7, kLiterals + 999}));
    // The fragment is present but no digits come before it, so finding a fragment is not yet a
    // match: the expression has to agree.
    EXPECT_EQ(set->matches("x " + tails[3]), Numbers{});
}

// One source brings its compiled expression and the other brings none. Both are still numbered by
// their place in the list, so the texts report 0 and 1.
TEST(PatternSet, SharesCompiledExpressionsGivenWithTheirPatterns) {
    Result<Regex> regex = Regex::compile("^(\\w+) arrives");
    ASSERT_THAT(regex, IsOk());
    std::vector<PatternSource> sources;
    sources.push_back({.text = "^(\\w+) arrives", .compiled = *regex});
    sources.push_back({.text = "leaves", .compiled = std::nullopt});
    Result<PatternSet> set = PatternSet::build(std::move(sources));
    ASSERT_THAT(set, IsOk());
    EXPECT_EQ(set->matches("Bob arrives"), (Numbers{0}));
    EXPECT_EQ(set->matches("Bob leaves"), (Numbers{1}));
}

TEST(PatternSet, GivesUpOnACatastrophicPatternAndMatchesTheRest) {
    const PatternSet set = built_set({"(a+)+$", "aaa"});
    // The run of a's can be divided among the nested repetitions in exponentially many ways, and
    // each one fails at the final "!". The expression must count as not matching once the engine
    // gives up, without losing the literal "aaa".
    const std::string hostile = std::string(20'000, 'a') + "!";
    EXPECT_EQ(set.matches(hostile), (Numbers{1}));
}

// Expressions that share a common clause are filed under a rarer one, and one without any
// fragment under the bytes its text must begin and end with: a line that has none of those
// runs no expression at all, and the matches stay what each expression finds alone.
TEST(PatternSet, RunsOnlyExpressionsWhoseRarestClauseOrEndBytesFit) {
    std::vector<std::string> patterns;
    // The ids 1000 to 1099 make pattern numbers 0 to 99, so id 1042 is number 42. Only the id
    // tells these patterns apart; the rest of the text is common to all of them.
    for (int id = 1000; id < 1100; ++id) {
        patterns.push_back("^The (\\w+) orc (?:hits|bites) you for (\\d+) " + std::to_string(id));
    }
    patterns.push_back("^(\\w+)$");
    patterns.push_back("(?i)^you are (\\w+)\\.$");
    const PatternSet set = built_set(patterns);
    // Makes sure every pattern is filed as a filtered expression, since one tried on every text
    // would upset the run counts below.
    ASSERT_EQ(set.regex_ids().size(), patterns.size());
    struct Case {
        std::string text;
        Numbers expected;
        std::uint64_t runs; // expressions the engine confirms or rejects
    };
    // The first text holds everything the hundred patterns share but no id, so nothing runs;
    // adding 1042 runs one expression. "You are hungry!" ends in a byte that neither of the last
    // two patterns can end with. "Hello" begins and ends with word characters, so only "^(\\w+)$"
    // is run.
    const Case cases[] = {
        {"The big orc hits you for 5 damage.", {}, 0},
        {"The big orc hits you for 5 1042.", {42}, 1},
        {"You are hungry!", {}, 0},
        {"YOU ARE hungry.", {101}, 1},
        {"Hello", {100}, 1},
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The counter is a running total for the thread and is never reset here, so only the
        // difference across the call to matches() counts.
        const std::uint64_t before = PatternSet::expressions_run_on_this_thread();
        EXPECT_EQ(set.matches(c.text), c.expected);
        EXPECT_EQ(PatternSet::expressions_run_on_this_thread() - before, c.runs);
    }
}

// Random patterns and texts over a small alphabet, checked against each pattern's own
// expression tried alone.
class RandomPatterns {
public:
    explicit RandomPatterns(std::uint32_t seed) : random_(seed) {}

    // Of 14 equal draws, two give plain literals, seven give one special shape each, and the
    // remaining five fall to the default, a sequence without added anchors or flags.
    std::string pattern() {
        switch (pick(14)) {
        case 0:
        case 1:
            return literal_run(1 + pick(4));
        case 2:
            return "^" + literal_run(1 + pick(3));
        case 3:
            return literal_run(1 + pick(3)) + "$";
        case 4:
            return "(?i)" + sequence(2);
        case 5:
            return "^" + sequence(1 + pick(3));
        case 6:
            return sequence(1 + pick(3)) + "$";
        case 7:
            // With (?m) the anchors also match next to line feeds, which the random texts contain,
            // so here "^" does not tie a match to the first byte of the text.
            return (pick(2) == 0 ? "(?i)^" : "(?m)^") + sequence(1 + pick(2)) + "$";
        // Each anchor binds only its own branch, so neither holds for the whole pattern, and a set
        // that treated the pattern as anchored would miss matches.
        case 8:
            return "(?:^" + sequence(1 + pick(2)) + "|" + sequence(1 + pick(2)) + "$)";
        default:
            return sequence(1 + pick(4));
        }
    }

    std::string text() {
        // A lone lead byte makes the text invalid UTF-8, which the engine steps over.
        static const std::vector<std::string> kPieces = {"a", "b", "c", "A",  "B",  ".",   " ",
                                                         "1", "é", "É", "ab", "\n", "\xc3"};
        std::string text;
        // Counts pieces, not bytes: 0 to 13 of them, so some texts are empty.
        const std::size_t length = pick(14);
        for (std::size_t i = 0; i < length; ++i)
            text += kPieces[pick(kPieces.size())];
        return text;
    }

private:
    // The bound must be at least 1, because 0 - 1 would wrap round to the largest value. Callers
    // pass positive constants or the sizes of non-empty tables.
    std::size_t pick(std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
    }

    // Yields pattern source, not text: the dot is already escaped, and length counts characters,
    // so "\\." and "é" each count once.
    std::string literal_run(std::size_t length) {
        static const std::vector<std::string> kCharacters = {"a",   "b", "c", "A",
                                                             "\\.", " ", "é", "1"};
        std::string run;
        for (std::size_t i = 0; i < length; ++i)
            run += kCharacters[pick(kCharacters.size())];
        return run;
    }

    std::string sequence(std::size_t pieces, std::size_t depth = 0) {
        std::string result;
        for (std::size_t i = 0; i < pieces; ++i)
            result += piece(depth);
        return result;
    }

    std::string piece(std::size_t depth) {
        // Some atoms depend on what stands around them. The \1 in "(a)\\1" refers to the first
        // group of the whole pattern, which may be an earlier one, and a bare flag such as "(?m)"
        // affects what follows it.
        static const std::vector<std::string> kAtoms = {
            ".",         "\\w",   "\\d",      "\\s",    "\\b",       "[ab]",      "[^a]",
            "[a-c]",     "[.é]",  "\\Qa.\\E", "(?=ab)", "(?!b)",     "(a)\\1",    "\\x41",
            "^",         "$",     "(?i:b)",   "(?-i)a", "(?<n>a|b)", "(?P<p>bc)", "[\\d.]",
            "(?i)[a-c]", "(?#c)", "\\Qb\\E",  "\\A",    "\\z",       "\\Z",       "(?m)",
            "(?-m)",     "[é1]",  "11",       "a1ba",   "\\.a\\."};
        static const std::vector<std::string> kQuantifiers = {"*",   "+",     "?",  "{1,2}",
                                                              "{2}", "{0,1}", "+?", "*+"};
        std::string atom;
        // Groups and alternations are drawn only at depths 0 and 1. From depth 2 the draw stops at
        // 3, which ends the recursion.
        const std::size_t kind = pick(depth < 2 ? 6 : 4);
        if (kind <= 1) {
            atom = literal_run(1 + pick(3));
        } else if (kind <= 3) {
            atom = kAtoms[pick(kAtoms.size())];
        } else if (kind == 4) {
            atom = "(" + sequence(1 + pick(2), depth + 1) + ")";
        } else {
            atom = "(?:" + sequence(1 + pick(2), depth + 1) + "|" +
                   sequence(1 + pick(2), depth + 1) + ")";
        }
        // A repetition of the whole atom, or of whatever its last item is; those that do not
        // compile are skipped by the caller.
        switch (pick(6)) {
        case 0:
            return "(?:" + atom + ")" + kQuantifiers[pick(kQuantifiers.size())];
        // Without the added group the quantifier binds only to the last item: "abc" with "+"
        // becomes "abc+", where the case above gives "(?:abc)+".
        case 1:
            return atom + kQuantifiers[pick(kQuantifiers.size())];
        default:
            return atom;
        }
    }

    std::mt19937 random_;
};

// Each round builds one set from 50 patterns and compares it on 60 texts with the patterns' own
// compiled expressions, so any shortcut in the set that loses or invents a match shows up.
TEST(PatternSet, AgreesWithEachPatternTriedAlone) {
    constexpr std::uint32_t kSeed = 20240611;
    constexpr int kRounds = 40;
    constexpr int kPatternsPerRound = 50;
    constexpr int kTextsPerRound = 60;
    RandomPatterns random(kSeed);
    std::size_t matched = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::string> patterns;
        std::vector<Regex> alone;
        while (patterns.size() < kPatternsPerRound) {
            std::string pattern = random.pattern();
            Result<Regex> regex = Regex::compile(pattern);
            // A pattern that does not compile is dropped before either list grows, so patterns[i]
            // and alone[i] stay in step and the round still reaches its full count.
            if (!regex) continue;
            patterns.push_back(std::move(pattern));
            alone.push_back(std::move(*regex));
        }
        const PatternSet set = built_set(patterns);
        for (int t = 0; t < kTextsPerRound; ++t) {
            const std::string text = random.text();
            Numbers expected;
            for (std::size_t i = 0; i < alone.size(); ++i) {
                // Indices are collected in ascending order, the order in which the set promises
                // its numbers, so the two lists can be compared directly.
                if (alone[i].is_match(text)) expected.push_back(i);
            }
            const Numbers actual = set.matches(text);
            if (actual != expected) {
                std::string listing;
                for (const std::string& pattern : patterns)
                    listing += "\n  " + pattern;
                // The text and the full pattern list are printed because a mismatch may come from
                // how patterns are combined, not from one alone. The first mismatch ends the test.
                ADD_FAILURE() << "text \"" << text << "\" matched "
                              << testing::PrintToString(actual) << ", expected "
                              << testing::PrintToString(expected) << "; patterns:" << listing;
                return;
            }
            // Counts matching pairs of pattern and text. The final check wants more than 40 * 60 =
            // 2,400 of them, which is more than one match per text on average.
            matched += expected.size();
        }
    }
    // The generator must make matches common enough for the comparison to mean something.
    EXPECT_GT(matched, std::size_t{kRounds * kTextsPerRound});
}

} // namespace
} // namespace tarvex_core::session::runtime::matcher
