/*
 * Checks what required_fragments derives from a pattern alone: strings of which a matching text
 * must contain one, bytes of which it must contain one, and the bytes it must begin or end with.
 * The outcome has two levels. A pattern that can't be followed gives std::nullopt, while one that
 * is followed but demands nothing useful gives a Requirement with empty parts. The tables
 * therefore assert that a requirement exists before comparing its fields, and the refusal test
 * expects none at all.
 */
#include "session/runtime/matcher/required_fragments.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime::matcher {
namespace {

using Fragments = std::vector<std::string>;

TEST(RequiredFragments, FindsWhatEveryMatchContains) {
    struct Case {
        std::string pattern;
        Fragments any_of; // empty: nothing usable, a candidate for every text
    };
    // Alternatives are joined with the text around them: " ", `tells|says` and " you" become two
    // whole fragments, and `colou?r` becomes both spellings. A fragment stops where the text may
    // vary, so `ab+c` gives only "ab", as "abbc" also matches. Letters under `(?i)` are left out,
    // and a single branch without a fragment, as in `foo|\w+`, leaves the list empty. The long
    // line is cut after 32 bytes. Vectors compare in order, so expected alternatives are listed in
    // ascending order.
    const Case cases[] = {
        {"^(\\w+) tells you '(.*)'", {" tells you '"}},
        {"^You are hungry", {"You are hungry"}},
        {"^(?<who>\\w+) (?:tells|says) you", {" says you", " tells you"}},
        {"colou?r", {"color", "colour"}},
        {"[ab]cd", {"acd", "bcd"}},
        {"[^ab]cd", {"cd"}},
        {"(?=abc)xyz", {"xyz"}},
        {"\\QHP:\\E (\\d+)", {"HP: "}},
        {"x{2,}yz", {"yz"}},
        {"ab+c", {"ab"}},
        {"(\\w+)\\1 said", {" said"}},
        {"(?i)hp: 100", {": 100"}},
        {"(?i:HP) max(imum)?", {" max"}},
        {"a(?i)b(?-i)cd", {"cd"}},
        {"\\\\d", {"\\d"}},
        {"\\d+ gold|\\d+ silver", {" gold", " silver"}},
        {"A very long line that goes on and on past the fragment limit",
         {"A very long line that goes on an"}},
        {"\\d+", {}},
        {"a.b", {}},
        {"", {}},
        {"(?i)hello", {}},
        {"foo|\\w+", {}},
        {"(ab)*", {}},
        {"\\p{L}x", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const std::optional<Requirement> requirement = required_fragments(c.pattern);
        ASSERT_TRUE(requirement.has_value());
        EXPECT_EQ(requirement->any_of, c.any_of);
    }
}

// The bytes named in `ascii`, and every byte of non-ASCII characters when `high`.
ByteSet bytes(std::string_view ascii, bool high) {
    ByteSet set;
    // char may be signed, and a negative value would convert to a huge index, hence the cast.
    for (const char c : ascii)
        set.set(static_cast<unsigned char>(c));
    // The counter is wider than a byte on purpose: an unsigned char would wrap from 0xff to 0 and
    // the loop would never end.
    for (unsigned value = 0x80; high && value <= 0xff; ++value)
        set.set(value);
    return set;
}

TEST(RequiredFragments, FindsTheBytesThatExpressionsWithoutFragmentsNeed) {
    const std::string digits = "0123456789";
    const std::string word = digits + "_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    struct Case {
        std::string pattern;
        std::optional<ByteSet> any_byte_of;
    };
    // `\d` and `\w` also accept non-ASCII characters, whose UTF-8 bytes all lie at 0x80 or above,
    // so those bytes join the set; `[0-9]` has no such members. `(?i)k` needs them too, because
    // the Kelvin sign folds to k. Alternatives add up, as in `a|\d`, and optional parts such as
    // `x?` don't count. Where a match may be empty, as with `\d*`, no byte is required and the
    // field stays unset.
    const Case cases[] = {
        {"\\d+", bytes(digits, true)},
        {"^(\\w+)$", bytes(word, true)},
        {"^.*\\d{5}", bytes(digits, true)},
        {"[0-9]+", bytes(digits, false)},
        {"[-a]", bytes("-a", false)},
        {"[a-c]x?", bytes("abc", false)},
        {"(?i)k+", bytes("kK", true)},
        {"a|\\d", bytes("a" + digits, true)},
        {"x?\\s", bytes("\t\n\v\f\r ", true)},
        {"(?i)[a-c]", std::nullopt},
        {"[^0-9]", std::nullopt},
        {".+", std::nullopt},
        {"\\d|.", std::nullopt},
        {"\\d*", std::nullopt},
        {"(?i)é", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const std::optional<Requirement> requirement = required_fragments(c.pattern);
        ASSERT_TRUE(requirement.has_value());
        EXPECT_EQ(requirement->any_of, Fragments{});
        EXPECT_EQ(requirement->any_byte_of, c.any_byte_of);
    }
}

// Of the clauses every match needs, the one least likely in game text: a number beats a
// run of common words that many triggers share, unless the number is too short to be rare.
TEST(RequiredFragments, ChoosesTheRarestRequiredClause) {
    struct Case {
        std::string pattern;
        Fragments any_of;
    };
    // In the first two rows " 1234" beats the words, but " 12" loses to " orc hits you for ". In
    // the last row the two digits do win, as `(?i)` keeps the letters of "you are" out of the
    // fragments; the final `.` stands for any character and so isn't part of " 99".
    const Case cases[] = {
        {"^The (\\w+) orc (?:hits|bites) you for (\\d+) 1234", {" 1234"}},
        {"^The (\\w+) orc hits you for (\\d+) 12", {" orc hits you for "}},
        {"(?<who>\\w+) buys (?:a|an|the) (?P<item>\\w+) 4321", {" 4321"}},
        {"(\\d+) the (\\w+) QZ", {" QZ"}},
        {"(?i)^you are (\\w+) 99.", {" 99"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const std::optional<Requirement> requirement = required_fragments(c.pattern);
        ASSERT_TRUE(requirement.has_value());
        EXPECT_EQ(requirement->any_of, c.any_of);
    }
}

TEST(RequiredFragments, FindsTheBytesAMatchedTextBeginsAndEndsWith) {
    const std::string digits = "0123456789";
    const std::string word = digits + "_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    struct Case {
        std::string pattern;
        std::optional<ByteSet> first;
        std::optional<ByteSet> last;
    };
    // An unset side means that nothing is claimed about that end, which is the case when even one
    // branch lacks the anchor, as in `(?:a|b$)`. A set may be wider than necessary but must not
    // miss a byte: `^(?=a)\w` lists the bytes of `\w`, not just a. Sets hold bytes, not
    // characters, so é (C3 A9) and ÿ (C3 BF) share one first byte but have two last ones. Under
    // `(?m)` the anchors also hold at line breaks, and `\Z` also holds before a final newline, so
    // neither fixes an end of the text.
    const Case cases[] = {
        {"^<(\\d+)/(\\d+)hp", bytes("<", false), std::nullopt},
        {"^(\\w+)$", bytes(word, true), bytes(word, true)},
        {"(?i)^you are (\\w+)\\.$", bytes("yY", true), bytes(".", false)},
        {"^(\\w+)$(?:x3)?", bytes(word, true), bytes(word, true)},
        {"\\A\\b[ab]\\d\\z", bytes("ab", false), bytes(digits, true)},
        {"^(?=a)\\w", bytes(word, true), std::nullopt},
        {"(?:^a|^\\d)x", bytes("a" + digits, true), std::nullopt},
        {"^é|^ÿ", bytes("\xc3", false), std::nullopt},
        {"[éÿ]$", std::nullopt, bytes("\xa9\xbf", false)},
        {"(?i)k$", std::nullopt, bytes("kK", true)},
        {"(?:a|b$)", std::nullopt, std::nullopt},
        {"(?:^a|b)x", std::nullopt, std::nullopt},
        {"^x?\\d", std::nullopt, std::nullopt},
        {"^(?:ab)*c", std::nullopt, std::nullopt},
        {"^.a", std::nullopt, std::nullopt},
        {"(?m)^ab$", std::nullopt, std::nullopt},
        {"(?m:^a)|(?-m)b$", std::nullopt, std::nullopt},
        {"(?m)x(?^)^a$", bytes("a", false), bytes("a", false)},
        {"\\d\\Z", std::nullopt, std::nullopt},
        {"^\\b", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const std::optional<Requirement> requirement = required_fragments(c.pattern);
        ASSERT_TRUE(requirement.has_value());
        EXPECT_EQ(requirement->first_byte_of, c.first);
        EXPECT_EQ(requirement->last_byte_of, c.last);
    }
}

TEST(RequiredFragments, RefusesWhatItDoesNotFollow) {
    // Going on with a half-understood pattern could demand text that a match lacks.
    // `ab(*ACCEPT)cd` already matches "ab", so "cd" isn't required, and in `xa(?#note)*y` the star
    // reaches back over the comment to the a, so "xy" matches without containing "xa".
    const std::string_view cases[] = {
        "(?x) a b",      // extended mode ignores spaces
        "(*UCP)abc",     // verbs
        "ab(*ACCEPT)cd", // ends a match early
        "(?(1)a|b)cd",   // conditionals
        "(?C1)abc",      // callouts
        "a{,3}bc",       // a repetition or a literal, depending on the engine version
        "a{bc",          //
        "[[:alpha:]]xy", // POSIX classes
        "\\N{U+0041}bc", // a named character
        "a\\Q\\Ebc*",    // an empty quote
        "\\Ebc",         // an unmatched quote end
        "\\uABCD",       // not an escape of this engine
        "xa(?#note)*y",  // the repetition applies to `a`
        "ab)",           // a stray parenthesis
        "(ab",           // an unclosed group
    };
    for (const std::string_view pattern : cases) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(required_fragments(pattern), std::nullopt);
    }
}

// Builds 26 times 3, or 78, two-letter alternatives. The pattern is still followed, so a
// requirement comes back, only without fragments.
TEST(RequiredFragments, GivesUpOnTooManyAlternatives) {
    std::string pattern = "(?:";
    for (char a = 'a'; a <= 'z'; ++a) {
        for (char b = 'a'; b <= 'c'; ++b)
            pattern += std::string{a, b, '|'};
    }
    // Replaces the last `|`. Left in place, it would add an empty alternative that requires
    // nothing, and the list would then be empty for that reason and not because of the count.
    pattern.back() = ')';
    const std::optional<Requirement> requirement = required_fragments(pattern);
    ASSERT_TRUE(requirement.has_value());
    EXPECT_EQ(requirement->any_of, Fragments{});
}

} // namespace
} // namespace tarvex_core::session::runtime::matcher
