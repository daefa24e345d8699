/*
 * Runs the version parser, the formatter and the two orderings over tables of cases. Text goes
 * through parse, which yields either a Version or an error, and the Version is then inspected,
 * formatted or compared. compare_precedence leaves build metadata out, while <=> takes it into
 * account, so the ordering tests check the two separately where they differ. Each loop names its
 * current case with SCOPED_TRACE, because one assertion line serves the whole table.
 */
#include "semver/version.hpp"

#include "testing/matchers.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace tarvex_platform::semver {
namespace {

using tarvex_testing::HasError;

// Checks acceptance alone. The two 20-digit majors sit on either side of the 64-bit limit:
// 18446744073709551615 is 2^64 - 1 and parses, while the next number must be refused instead of
// wrapping round to 0.
TEST(SemverParse, AcceptsValidAndRejectsInvalidText) {
    struct Case {
        std::string_view text;
        bool valid;
    };
    // A lone 0 is a legal numeric identifier, so "1.0.0-0" passes, but "1.2.3-01" fails for its
    // leading zero. Hyphens belong to an identifier, so "alpha-1" is a single one.
    constexpr Case kCases[] = {
        {"0.0.0", true},
        {"1.2.3", true},
        {"1.2.3-beta.2+build.7", true},
        {"1.0.0-alpha-1.x-y", true},
        {"1.0.0-0", true},
        {"1.0.0+001", true}, // build identifiers may have leading zeros
        {"1.0.0-x.7.z.92", true},
        {"1.0.0+20130313144700", true},
        {"18446744073709551615.0.0", true},
        {"01.2.3", false},
        {"1.02.3", false},
        {"1.2.03", false},
        {"1.2", false},
        {"1", false},
        {"1.2.3.4", false},
        {"v1.2.3", false},
        {"=1.2.3", false},
        {" 1.2.3", false},
        {"1.2.3 ", false},
        {"1.2.3-", false},
        {"1.2.3+", false},
        {"1.2.3-a..b", false},
        {"1.2.3-01", false},
        {"1.2.3-a_b", false},
        {"1.2.3+a+b", false},
        {"1.x.3", false},
        {"*", false},
        {"", false},
        {"-1.2.3", false},
        {"18446744073709551616.0.0", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse(c.text).has_value(), c.valid);
    }
}

TEST(SemverParse, KeepsEveryPart) {
    auto version = parse("1.22.333-rc.1.x+exp.sha.5114f85");
    // ASSERT_TRUE leaves the test here on failure, which keeps the dereferences below from
    // touching a result without a version.
    ASSERT_TRUE(version);
    EXPECT_EQ(version->major, 1u);
    EXPECT_EQ(version->minor, 22u);
    EXPECT_EQ(version->patch, 333u);
    // Identifiers are kept as text, even numeric ones such as "1", split at the dots and without
    // the leading '-' or '+'.
    EXPECT_EQ(version->pre_release, (std::vector<std::string>{"rc", "1", "x"}));
    EXPECT_EQ(version->build, (std::vector<std::string>{"exp", "sha", "5114f85"}));
}

TEST(SemverParse, ErrorsNameTheTextAndTheFault) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    // The first three entries begin with the prefix that quotes the input; the others give just
    // the reason.
    constexpr Case kCases[] = {
        {"01.2.3", "invalid version \"01.2.3\": leading zero in the major number"},
        {"1.2", "invalid version \"1.2\": expected three dot-separated numbers"},
        {"v1.2.3", "invalid version \"v1.2.3\": expected the major number, found 'v'"},
        {"1.2.3-01", "leading zero in pre-release identifier \"01\""},
        {"1.2.3-a..b", "empty pre-release identifier"},
        {"1.2.3+a!", "invalid character '!' in build"},
        {"1.2.3x", "unexpected 'x' after the patch number"},
        {"1.99999999999999999999.0", "the minor number is too large"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_THAT(parse(c.text), HasError(std::string(c.message)));
    }
}

TEST(SemverParse, RefusesOverlongTextWithoutEchoingIt) {
    // 6 + 300 = 306 bytes, past the limit of 256. The text is otherwise well formed, so length is
    // the one ground for refusing it.
    const std::string text = "1.0.0-" + std::string(300, 'a');
    auto version = parse(text);
    ASSERT_FALSE(version);
    EXPECT_EQ(version.error().full_text(), "invalid version: longer than 256 bytes");
}

TEST(SemverFormat, WritesTheStandardForm) {
    constexpr std::array<std::string_view, 5> kTexts = {"0.4.1", "1.0.0-alpha.1", "1.0.0+build.01",
                                                        "2.3.4-rc.1+sha.abc", "1.0.0-0.3.7"};
    for (std::string_view text : kTexts) {
        SCOPED_TRACE(text);
        auto version = parse(text);
        ASSERT_TRUE(version);
        EXPECT_EQ(to_string(*version), text);
    }
    // Built by hand instead of parsed: with pre_release left empty, no '-' may appear before the
    // build part.
    EXPECT_EQ(to_string(Version{.major = 3, .minor = 0, .patch = 9, .build = {"b"}}), "3.0.9+b");
}

// The precedence examples of Semantic Versioning 2.0.0, lowest first.
constexpr std::array<std::string_view, 12> kAscendingPrecedence = {
    "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
    "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
    "1.0.0-rc.1",  "1.0.0",         "2.0.0",
    "2.1.0",       "2.1.1",         "10.0.0"};

// Compares all 12 * 12 pairs, so both directions and equality on the diagonal are covered. The
// table must stay strictly ascending, because the positions themselves are the expected answer.
TEST(SemverPrecedence, OrdersTheStandardsExamples) {
    for (std::size_t i = 0; i < kAscendingPrecedence.size(); ++i) {
        for (std::size_t j = 0; j < kAscendingPrecedence.size(); ++j) {
            SCOPED_TRACE(std::string(kAscendingPrecedence[i]) + " vs " +
                         std::string(kAscendingPrecedence[j]));
            const Version a = parse(kAscendingPrecedence[i]).value();
            const Version b = parse(kAscendingPrecedence[j]).value();
            // With i = 7 ("1.0.0") and j = 6 ("1.0.0-rc.1"), 7 <=> 6 is greater: a release ranks
            // above its own pre-releases.
            EXPECT_EQ(compare_precedence(a, b), i <=> j);
            EXPECT_EQ(a <=> b, i <=> j);
        }
    }
}

TEST(SemverPrecedence, ComparesIdentifiersByTheirKind) {
    struct Case {
        std::string_view lower;
        std::string_view higher;
    };
    // In "alpha-2" against "alpha2" the hyphen (0x2D) sorts below '2' (0x32). The 20-digit and
    // 21-digit numbers would come out reversed if compared as text, since '9' is above '1', and
    // neither fits in 64 bits.
    constexpr Case kCases[] = {
        {"1.0.0-2", "1.0.0-10"},  // numeric by value, not by text
        {"1.0.0-999", "1.0.0-a"}, // numeric below alphanumeric
        {"1.0.0-Z", "1.0.0-a"},   // ASCII order
        {"1.0.0-a", "1.0.0-a.0"}, // the longer list wins a tie
        {"1.0.0-alpha-2", "1.0.0-alpha2"},
        {"1.0.0-99999999999999999999", "1.0.0-100000000000000000000"}, // beyond 64 bits
        {"1.9.0", "1.10.0"},
        {"18446744073709551614.0.0", "18446744073709551615.0.0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.lower) + " < " + std::string(c.higher));
        EXPECT_TRUE(compare_precedence(parse(c.lower).value(), parse(c.higher).value()) < 0);
        EXPECT_TRUE(compare_precedence(parse(c.higher).value(), parse(c.lower).value()) > 0);
    }
}

TEST(SemverPrecedence, IgnoresBuildMetadataButTheTotalOrderDoesNot) {
    const Version plain = parse("1.0.0").value();
    const Version build_a = parse("1.0.0+a").value();
    const Version build_b = parse("1.0.0+b").value();
    EXPECT_EQ(compare_precedence(build_a, build_b), std::strong_ordering::equal);
    EXPECT_EQ(compare_precedence(plain, build_a), std::strong_ordering::equal);
    EXPECT_NE(build_a, build_b);

    // Build metadata breaks ties only: none lowest, numbers by value below words.
    constexpr std::array<std::string_view, 7> kAscending = {
        "1.0.0", "1.0.0+1", "1.0.0+1.0", "1.0.0+2", "1.0.0+10", "1.0.0+a", "1.0.0+a.1"};
    // Only neighbours are compared, six pairs in all; the bound i + 1 keeps the second index
    // inside the table.
    for (std::size_t i = 0; i + 1 < kAscending.size(); ++i) {
        SCOPED_TRACE(kAscending[i]);
        EXPECT_LT(parse(kAscending[i]).value(), parse(kAscending[i + 1]).value());
    }
    // The patch number decides before any build metadata is looked at.
    EXPECT_LT(parse("1.0.0+zzz").value(), parse("1.0.1").value());
    // "01" and "1" have the same numeric value but are different text, so the total order must
    // still tell them apart. Which of them comes first is left open.
    EXPECT_NE(parse("1.0.0+01").value() <=> parse("1.0.0+1").value(), std::strong_ordering::equal);
}

} // namespace
} // namespace tarvex_platform::semver
