/*
 * Exercises Regex from compilation to matching and capturing, mostly by comparing answers with
 * tables of patterns and texts. `compiled` turns a pattern into a Regex and stops the run if that
 * fails, so the tests use its result directly; the error test calls Regex::compile itself. Two
 * tests hold literal patterns to the answers an expression gives, one of them through copies used
 * on several threads. The last two take a pattern that backtracks past a limit: one expects a
 * prompt "no match", the other one log line per compiled pattern, read from the stderr of a child
 * process.
 */
#include "session/runtime/matcher/regex.hpp"

#include "logging/log.hpp"
#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarvex_core::session::runtime::matcher {
namespace {

using tarvex_testing::HasError;
using tarvex_testing::IsOk;

// The failed expectation is recorded with the pattern first, then the process aborts, because
// there is no Regex to return and dereferencing a failed result would be invalid. An ASSERT macro
// can't be used here: it returns without a value, which only a void function allows.
Regex compiled(std::string_view pattern) {
    Result<Regex> regex = Regex::compile(pattern);
    EXPECT_THAT(regex, IsOk()) << pattern;
    if (!regex) std::abort();
    return std::move(*regex);
}

TEST(Regex, MatchesWithUnicodeClassesAndTheDefaultOptions) {
    struct Case {
        std::string_view pattern;
        std::string_view text;
        bool matches;
    };
    // Together the rows pin down the options. `\bcaf\b` fails on "un café noir" because é counts
    // as a word character, so no boundary follows the f. `$` holds only at the very end, so `hp$`
    // rejects "10 hp\n", and `^` only at the very start, so `^b` rejects "a\nb". Case matters
    // unless the pattern itself says `(?i)`.
    const Case cases[] = {
        {"^\\w+$", "héllo", true},
        {"^\\w+$", "日本語", true},
        {"^\\w+$", "a-b", false},
        {"^\\d$", "٣", true}, // ARABIC-INDIC DIGIT THREE
        {"\\bcafé\\b", "un café noir", true},
        {"\\bcaf\\b", "un café noir", false},
        {"^\\s$", "\u00a0", true},
        {"hello", "HELLO", false},
        {"(?i)hello", "HELLO", true},
        {"(?i)straße", "STRASSE", false}, // simple case folding only
        {"^a.c$", "a\nc", false},
        {"hp$", "10 hp\n", false},
        {"hp$", "10 hp", true},
        {"^b", "a\nb", false},
        {"", "", true},
        // Empty views without storage, as `std::string_view{}` is.
        {std::string_view(), std::string_view(), true},
        {std::string_view(), "any", true},
        {"é", "caf\xc3\xa9 \xff", true}, // invalid UTF-8 elsewhere in the text
        {"\\xff", "\xff", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " on " << c.text);
        EXPECT_EQ(compiled(c.pattern).is_match(c.text), c.matches);
    }
}

TEST(Regex, NamesGroupsInBothSpellings) {
    const Regex regex = compiled("^(?<who>\\w+) tells you '(?P<what>.*)'(!)?$");
    EXPECT_EQ(regex.capture_count(), 3U);
    // Entry 0 is the whole match, so three groups give four entries. The unused `(!)?` keeps its
    // place with an empty text; dropping it would make the length of the list depend on the text.
    const std::vector<CaptureGroup> expected = {
        {.text = "Élodie tells you 'hi there'", .name = std::nullopt},
        {.text = "Élodie", .name = "who"},
        {.text = "hi there", .name = "what"},
        {.text = "", .name = std::nullopt}, // took no part in the match
    };
    EXPECT_EQ(regex.captures("Élodie tells you 'hi there'"), expected);
    EXPECT_EQ(regex.captures("Élodie says 'hi'"), std::nullopt);
}

TEST(Regex, CapturesTheLeftmostMatch) {
    const Regex regex = compiled("(\\d+) gold");
    // Both "3 gold" and "12 gold" would match; the search stops at the one starting at offset 0.
    const auto groups = regex.captures("3 gold, then 12 gold");
    ASSERT_TRUE(groups.has_value());
    EXPECT_EQ((*groups)[0].text, "3 gold");
    EXPECT_EQ((*groups)[1].text, "3");
    EXPECT_EQ(regex.source(), "(\\d+) gold");
}

// Plain-text patterns are matched without the engine; copies shared by threads still match as
// the expression does, and capture their whole match.
TEST(Regex, LiteralPatternsMatchAndCaptureFromTheirFirstUseOnAnyThread) {
    for (const std::string_view pattern :
         {"the crimson wyrm breathes fire", "^You are hungry", "tells you$", "^Ok$"}) {
        SCOPED_TRACE(pattern);
        // Compiled anew for each pattern and not matched before the threads start, so their calls
        // are the first uses of whatever the copies share.
        const Regex regex = compiled(pattern);
        EXPECT_EQ(regex.capture_count(), 0U);
        std::vector<std::thread> threads;
        std::atomic<int> matched{0};
        for (int n = 0; n < 8; ++n) {
            // `regex` is captured by value, giving each thread its own copy, while `matched` is
            // shared by reference and must be atomic. The threads are joined before the counter is
            // read and before either variable leaves scope.
            threads.emplace_back([regex, &matched] {
                // Each of the four patterns matches exactly one of these texts, and `||` stops at
                // the first hit, so a thread adds one at most and eight threads make 8.
                if (regex.is_match("the crimson wyrm breathes fire") ||
                    regex.is_match("You are hungry.") || regex.is_match("Dagny tells you") ||
                    regex.is_match("Ok")) {
                    ++matched;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(matched.load(), 8);
        // Holds near misses for the anchored patterns: "Ok" begins the text but doesn't end it,
        // "tells you" isn't at the end, and "hungry" comes after "not".
        EXPECT_FALSE(regex.is_match("Ok, you are not hungry; she tells you so."));
        const auto groups = regex.captures("You are hungry.");
        EXPECT_EQ(groups.has_value(), pattern == "^You are hungry");
    }
    EXPECT_EQ(compiled("^Ok$").captures("Ok")->front().text, "Ok");
}

// Plain text means what the same text means to the engine, which gets it here inside a group:
// anchors, invalid bytes next to the text, a character cut off inside it, repeats.
TEST(Regex, PlainTextMatchesAsTheEngineWould) {
    // Some literals are split because a hex escape takes as many hex digits as follow it: in
    // "\xC3caf" the letters c, a and f would be read as part of the escape.
    const std::string_view texts[] = {"",
                                      "caf\xC3\xA9 ok",
                                      "\xC3"
                                      "caf\xC3\xA9",
                                      "caf\xC3\xA9\xA9",
                                      "\xFF"
                                      "caf\xC3\xA9\xFF",
                                      "cafe\xCC\x81",
                                      "xcaf\xC3\xA9 caf\xC3\xA9",
                                      "caf\xC3",
                                      "ok\n",
                                      "ok",
                                      "o",
                                      "\xE2\x80ok"};
    for (const std::string_view text : {"caf\xC3\xA9", "ok"}) {
        for (const std::string_view start : {"", "^"}) {
            for (const std::string_view end : {"", "$"}) {
                const std::string body(text);
                const Regex plain = compiled(std::string(start) + body + std::string(end));
                // A parenthesis is a metacharacter, so this twin can't take the plain-text path,
                // yet the non-capturing group changes neither the meaning nor the number of
                // captures. Two bodies with and without each anchor give 8 pairs, each compared on
                // 12 texts.
                const Regex engine =
                    compiled(std::string(start) + "(?:" + body + ")" + std::string(end));
                for (const std::string_view subject : texts) {
                    SCOPED_TRACE(testing::Message() << plain.source() << " on " << subject);
                    EXPECT_EQ(plain.is_match(subject), engine.is_match(subject));
                    EXPECT_EQ(plain.captures(subject), engine.captures(subject));
                }
            }
        }
    }
}

// Each metacharacter, wherever it stands, makes the pattern an expression, never plain bytes.
TEST(Regex, EveryMetacharacterMakesAnExpression) {
    struct Case {
        std::string_view pattern;
        std::string_view subject;
        bool matches;
    };
    // Each row is chosen so that comparing plain bytes would give the opposite answer. `x^y`
    // occurs literally in "x^y" but can't match as an expression, since `^` after an x is never at
    // the start; `a{2}` matches "aa", which doesn't contain those four characters.
    const Case cases[] = {
        {"a\\d", "a1", true}, {"x^y", "x^y", false}, {"x$y", "x$y", false}, {"a.c", "abc", true},
        {"[a]", "a", true},   {"a|b", "b", true},    {"(a)", "a", true},    {"a?b", "b", true},
        {"a*b", "b", true},   {"a+b", "aab", true},  {"a{2}", "aa", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(compiled(c.pattern).is_match(c.subject), c.matches);
    }
}

TEST(Regex, CompileReportsWhatAndWhere) {
    EXPECT_THAT(Regex::compile("a(b"), HasError("missing closing parenthesis at offset 3"));
    EXPECT_THAT(Regex::compile("\xff"), HasError("UTF-8 error"));
    // A pattern cut off inside a limit setting, followed in memory by what would complete it.
    const std::string_view longer = "(*LIMIT_MATCH=1)a";
    EXPECT_THAT(Regex::compile(longer.substr(0, longer.find('1'))),
                HasError("(*VERB) not recognized or malformed at offset 14"));
}

TEST(Regex, CatastrophicPatternGivesUpPromptlyAsNoMatch) {
    // The closing "!" keeps `$` from holding after the run of a's. The engine then tries other
    // ways to divide the run between the inner and outer `+`, and their number doubles with each
    // further a.
    const std::string hostile = std::string(30'000, 'a') + "!";
    const Regex regex = compiled("(a+)+$");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(regex.is_match(hostile));
    EXPECT_EQ(regex.captures(hostile), std::nullopt);
    // Without limits this would run for longer than the universe has existed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Giving up leaves the Regex usable: the same object still matches a text that needs no
    // backtracking.
    EXPECT_TRUE(regex.is_match("aaa"));
}

// Writes to stderr because that is the stream EXPECT_EXIT compares with its expected pattern.
class StderrLogger : public tarvex_platform::logging::Logger {
public:
    void write(const tarvex_platform::logging::Record& record) override {
        // The message is printed by its length, so it needs no terminating null; the precision
        // argument of `%.*s` has to be an int.
        std::fprintf(stderr, "logged: %.*s\n", static_cast<int>(record.message.size()),
                     record.message.data());
    }
    void flush() override {}
};

TEST(Regex, LogsAGiveUpOncePerPattern) {
    // The pattern is anchored at both ends, so one extra log line would fail the test. Three calls
    // on `regex` and one on `copy` yield a single report, the separately compiled pattern yields
    // the second, and "done" comes last. The 30001 bytes are 30,000 a's and the "!".
    EXPECT_EXIT(
        {
            namespace logging = tarvex_platform::logging;
            logging::set_max_level(logging::Level::Warn);
            (void)logging::install_logger(std::make_unique<StderrLogger>());
            const std::string hostile = std::string(30'000, 'a') + "!";
            const Regex regex = compiled("(a+)+$");
            const Regex copy = regex; // shares the compiled pattern and its report
            for (int i = 0; i < 3; ++i)
                (void)regex.is_match(hostile);
            (void)copy.is_match(hostile);
            (void)compiled("(a+)+$").is_match(hostile); // another pattern, reported again
            std::fprintf(stderr, "done\n");
            // Not `exit`: destroying a thread pool an earlier test started would wait for
            // threads the forked child does not have.
            std::fflush(stderr);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0),
        "^logged: pattern \"\\(a\\+\\)\\+\\$\" gave up on a text of 30001 bytes "
        "\\([^\n]*limit[^\n]*"
        "\\)[^\n]*\nlogged: pattern [^\n]*\ndone\n$");
}

} // namespace
} // namespace tarvex_core::session::runtime::matcher
