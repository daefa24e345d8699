/*
 * Checks version requirements whose comparators are separated by commas and must all hold. Tables
 * of requirement, version and verdict go through `expect_cases`, which parses both sides and calls
 * `matches`. Other tests look at the parsed comparators, which keep what was written and are not
 * expanded into bounds, and at the messages for malformed text. Unlike the ranges with blanks and
 * `||`, a bare version here acts as a caret.
 */
#include "semver/requirement.hpp"

#include "testing/matchers.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace tarvex_platform::semver {
namespace {

using tarvex_testing::HasError;

struct RequirementCase {
    std::string_view requirement;
    std::string_view version;
    bool admitted;
};

// Returns void because ASSERT_TRUE leaves the function with a plain return. A requirement that
// does not parse therefore ends its table, and the rows after it are not checked.
void expect_cases(std::span<const RequirementCase> cases) {
    for (const RequirementCase& c : cases) {
        SCOPED_TRACE(std::string(c.requirement) + " admits " + std::string(c.version));
        auto requirement = parse_requirement(c.requirement);
        ASSERT_TRUE(requirement) << requirement.error().full_text();
        EXPECT_EQ(matches(*requirement, parse(c.version).value()), c.admitted);
    }
}

TEST(SemverRequirement, AdmitsVersionsByOperator) {
    // Numbers left out widen the match: =1.2 admits 1.2.7, and >1.2 starts at 1.3.0, so 1.2.9 is
    // refused. The last two rows use the largest 64-bit number, where adding one to the major
    // version would wrap to zero. `>18446744073709551615.0` must still admit
    // 18446744073709551615.1.0, whose minor number is higher.
    constexpr RequirementCase kCases[] = {
        {">=1.2.0, <2.0.0", "1.2.0", true},
        {">=1.2.0, <2.0.0", "1.9.9", true},
        {">=1.2.0, <2.0.0", "2.0.0", false},
        {">=1.2.0, <2.0.0", "1.1.0", false},
        {" >= 1.2.0 ,  < 1.5 ", "1.4.0", true},
        {"=1.2.3", "1.2.3", true},
        {"=1.2.3", "1.2.3+build", true},
        {"=1.2.3", "1.2.4", false},
        {"=1.2", "1.2.7", true},
        {"=1.2", "1.3.0", false},
        {"=1", "1.7.0", true},
        {">1.2.3", "1.2.4", true},
        {">1.2.3", "1.2.3", false},
        {">1.2", "1.2.9", false},
        {">1.2", "1.3.0", true},
        {">1", "1.9.0", false},
        {">1", "2.0.0", true},
        {"<1.2.3", "1.2.2", true},
        {"<1.2", "1.1.9", true},
        {"<1.2", "1.2.0", false},
        {"<1", "0.9.9", true},
        {"<=1.2", "1.2.9", true},
        {"<=1.2", "1.3.0", false},
        {"<=1", "1.9.9", true},
        {"<=1", "2.0.0", false},
        {"~1.2.3", "1.2.9", true},
        {"~1.2.3", "1.2.2", false},
        {"~1.2.3", "1.3.0", false},
        {"~1.2", "1.2.0", true},
        {"~1.2", "1.3.0", false},
        {"~1", "1.9.0", true},
        {"~1", "2.0.0", false},
        {"1.2.3", "1.9.0", true}, // a bare version is a caret requirement
        {"1.2.3", "1.2.2", false},
        {"1.2.3", "2.0.0", false},
        {"^1.2", "1.9.0", true},
        {"^0.2.3", "0.2.9", true},
        {"^0.2.3", "0.3.0", false},
        {"^0.2", "0.2.5", true},
        {"^0.2", "0.3.0", false},
        {"^0.0.3", "0.0.3", true},
        {"^0.0.3", "0.0.4", false},
        {"^0.0", "0.0.5", true},
        {"^0.0", "0.1.0", false},
        {"^0", "0.9.0", true},
        {"^0", "1.0.0", false},
        {"1.2.*", "1.2.9", true},
        {"1.2.*", "1.3.0", false}, // a wildcard pins what is written; "1.2" alone would not
        {"1.2", "1.3.0", true},
        {"1.*", "1.9.0", true},
        {"1.x", "2.0.0", false},
        {"*", "5.0.0", true},
        {"=18446744073709551615", "18446744073709551615.3.0", true},
        {">18446744073709551615.0", "18446744073709551615.1.0", true},
    };
    expect_cases(kCases);
}

TEST(SemverRequirement, AdmitsPreReleasesOnlyWhereAComparatorNamesOneOfTheSameNumbers) {
    // Order alone does not admit a pre-release: 2.0.0-rc.1 ranks below 2.0.0, yet `<2.0.0` refuses
    // it because no comparator names a pre-release of 2.0.0. One such comparator is enough for the
    // whole list. In `>=1.0.0-rc.1, <1.0.0` the first names 1.0.0-rc.1, so 1.0.0-rc.5 passes both.
    constexpr RequirementCase kCases[] = {
        {"*", "1.0.0-alpha", false},
        {">=1.0.0", "2.0.0-beta", false},
        {"<2.0.0", "2.0.0-rc.1", false},
        {">=2.0.0-beta.1", "2.0.0-beta.1", true},
        {">=2.0.0-beta.1", "2.0.0-beta.2", true},
        {">=2.0.0-beta.1", "2.0.0-alpha", false},
        {">=2.0.0-beta.1", "2.0.1-beta.1", false},
        {"^1.2.3-alpha.1", "1.2.3-alpha.2", true},
        {"^1.2.3-alpha.1", "1.2.3", true},
        {"^1.2.3-alpha.1", "1.2.4-alpha.1", false},
        {"=1.2.3-beta.1", "1.2.3-beta.1", true},
        {"=1.2.3-beta.1", "1.2.3-beta.2", false},
        {">=1.0.0-rc.1, <1.0.0", "1.0.0-rc.5", true},
        {"~1.2.3-beta", "1.2.3-beta.1", true},
        {"~1.2.3-beta", "1.2.3-alpha", false},
    };
    expect_cases(kCases);
}

TEST(SemverRequirement, KeepsTheComparatorsAsWritten) {
    using Op = RequirementComparator::Op;
    // Parses a text that must hold exactly one comparator and returns it. The checks are EXPECT
    // and not ASSERT because an ASSERT cannot be used where a value is returned, and `at(0)`
    // throws on an empty list where plain indexing would be undefined.
    auto one = [](std::string_view text) {
        auto requirement = parse_requirement(text);
        EXPECT_TRUE(requirement) << text;
        EXPECT_EQ(requirement->comparators.size(), 1u) << text;
        return requirement->comparators.at(0);
    };
    // The pre-release is split at its dots, and its numeric part stays text, "1".
    EXPECT_EQ(one("=1.2.3-beta.1"),
              (RequirementComparator{Op::Exact, 1, 2, 3, std::vector<std::string>{"beta", "1"}}));
    EXPECT_EQ(one("1.2.3"), (RequirementComparator{Op::Caret, 1, 2, 3, {}}));
    // A number left out stays empty and does not become zero. With zero, =1.2 would mean 1.2.0
    // alone and refuse 1.2.7.
    EXPECT_EQ(one("=1.2"), (RequirementComparator{Op::Exact, 1, 2, std::nullopt, {}}));
    // The wildcard keeps an operator of its own because it matches differently from a bare
    // version: 1.2.* refuses 1.3.0, while 1.2 admits it as a caret.
    EXPECT_EQ(one("1.*"), (RequirementComparator{Op::Wildcard, 1, std::nullopt, std::nullopt, {}}));
    // A blank between the operator and the number is accepted and leaves no trace in the
    // comparator.
    EXPECT_EQ(one("~ 4"), (RequirementComparator{Op::Tilde, 4, std::nullopt, std::nullopt, {}}));
    EXPECT_EQ(parse_requirement("=1.2.3, <2").value().comparators.size(), 2u);
    // A lone `*` becomes an empty list, so no comparator can refuse a release; pre-releases still
    // fail, since none is named.
    EXPECT_TRUE(parse_requirement("*").value().comparators.empty());
}

TEST(SemverRequirement, RefusesMalformedRequirements) {
    struct Refusal {
        std::string_view requirement;
        std::string_view message;
    };
    // Empty text is an error here, although `parse_range` reads it as any version. Comparators
    // need a comma between them, so a blank or `||` after a full version is an unexpected
    // character, and a comma with nothing after it is refused as well. A leading "v" is not
    // accepted either.
    constexpr Refusal kCases[] = {
        {"", "invalid requirement \"\": empty requirement"},
        {"  ", "empty requirement"},
        {"1.2.3,", "empty comparator"},
        {">=1.2.0 <2.0.0", "unexpected ' ' after the patch number"},
        {"1.2.3 || 2", "unexpected ' ' after the patch number"},
        {"*, <2", "a lone wildcard cannot be combined"},
        {">=*", "a wildcard major version takes no operator"},
        {"latest", "invalid requirement \"latest\": invalid version \"latest\""},
        {"^01.2", "leading zero in the major number"},
        {"=v1.2.3", "expected the major number, found 'v'"},
    };
    for (const Refusal& c : kCases) {
        SCOPED_TRACE(c.requirement);
        EXPECT_THAT(parse_requirement(c.requirement), HasError(std::string(c.message)));
    }
}

} // namespace
} // namespace tarvex_platform::semver
