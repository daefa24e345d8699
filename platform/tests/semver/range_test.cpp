/*
 * Checks npm-style version ranges: parsing them, testing versions against them, and telling a
 * range from a dist-tag. The tables parse a range with `parse_range` and ask `satisfies` about a
 * parsed version. One test compares the comparators themselves, which separates a mistake in
 * expanding a shorthand from a mistake in matching. Each table stops at a range that fails to
 * parse, because the result is dereferenced next.
 */
#include "semver/range.hpp"

#include "testing/matchers.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex_platform::semver {
namespace {

using tarvex_testing::HasError;

struct Case {
    std::string_view range;
    std::string_view version;
    bool admitted;
};

// A blank between comparators means that both must hold, and `||` separates alternatives of which
// one is enough. A caret fixes the leftmost number that is not zero: ^1.2.3 runs up to 2.0.0,
// ^0.2.3 up to 0.3.0, and ^0.0.3 admits just 0.0.3. With the patch left out, ^0.0 admits 0.0.9 as
// well.
TEST(SemverRange, AdmitsVersionsByOperatorAndShorthand) {
    // An operator on a partial version covers the whole group: >1 starts at 2.0.0, and <=1.2 still
    // admits 1.2.9. The last two rows use the largest 64-bit number as the major version. Adding
    // one for the upper bound would wrap to zero, so the caret must still admit that major version
    // and `>` must admit nothing.
    constexpr Case kCases[] = {
        {"^1.2.3", "1.2.3", true},
        {"^1.2.3", "1.9.9", true},
        {"^1.2.3", "1.2.2", false},
        {"^1.2.3", "2.0.0", false},
        {"^0.2.3", "0.2.9", true},
        {"^0.2.3", "0.3.0", false},
        {"^0.0.3", "0.0.3", true},
        {"^0.0.3", "0.0.4", false},
        {"^0.0", "0.0.9", true},
        {"^0.0", "0.1.0", false},
        {"^0", "0.9.0", true},
        {"^0", "1.0.0", false},
        {"^1.x", "1.5.0", true},
        {"^1.2", "1.2.0", true},
        {"^1.2", "1.1.9", false},
        {"~1.2.3", "1.2.9", true},
        {"~1.2.3", "1.3.0", false},
        {"~1.2", "1.2.0", true},
        {"~1", "1.9.0", true},
        {"~1", "2.0.0", false},
        {"~>1.2", "1.2.5", true},
        {"1.x", "1.0.0", true},
        {"1.*", "1.99.0", true},
        {"1", "2.0.0", false},
        {"1.X", "0.9.9", false},
        {"1.2.x", "1.2.0", true},
        {"1.2", "1.3.0", false},
        {"*", "3.4.5", true},
        {"", "0.0.0", true},
        {"x", "1.0.0", true},
        {">=1.2.0 <2.0.0", "1.5.0", true},
        {">=1.2.0 <2.0.0", "2.0.0", false},
        {">= 1.2.0  < 2", "1.9.0", true},
        {">1", "1.9.0", false},
        {">1", "2.0.0", true},
        {">1.2", "1.2.9", false},
        {">1.2", "1.3.0", true},
        {">=1.2", "1.2.0", true},
        {"<=1.2", "1.2.9", true},
        {"<=1.2", "1.3.0", false},
        {"<1.2", "1.1.9", true},
        {"<1.2", "1.2.0", false},
        {"<=1.2.3", "1.2.3", true},
        {">1.2.3", "1.2.3", false},
        {">*", "0.0.0", false},
        {"<*", "0.0.0", false},
        {"1.2.3 - 2.3.4", "1.2.3", true},
        {"1.2.3 - 2.3.4", "2.3.4", true},
        {"1.2.3 - 2.3.4", "2.3.5", false},
        {"1.2 - 2.3", "1.2.0", true},
        {"1.2 - 2.3", "2.3.9", true},
        {"1.2 - 2.3", "2.4.0", false},
        {"1.2.3 - 2", "2.9.9", true},
        {"1.2.3 - 2", "3.0.0", false},
        {"* - 2", "0.0.1", true},
        {"1.0.0 || >=2.0.0 <2.1.0", "1.0.0", true},
        {"1.0.0 || >=2.0.0 <2.1.0", "2.0.5", true},
        {"1.0.0 || >=2.0.0 <2.1.0", "1.5.0", false},
        {"1.2.3", "1.2.3", true},
        {"=1.2.3", "1.2.4", false},
        {"v1.2.3", "1.2.3", true},
        {"1.2.3", "1.2.3+build.5", true},
        {"1.2.3+build.5", "1.2.3", true},
        {"^18446744073709551615.0.0", "18446744073709551615.5.0", true},
        {">18446744073709551615", "18446744073709551615.9.9", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.range) + " admits " + std::string(c.version));
        auto range = parse_range(c.range);
        ASSERT_TRUE(range) << range.error().full_text();
        EXPECT_EQ(satisfies(parse(c.version).value(), *range), c.admitted);
    }
}

TEST(SemverRange, AdmitsPreReleasesOnlyWhereTheRangeNamesOneOfTheSameNumbers) {
    // A pre-release has to lie inside the bounds and also share its three numbers with a
    // comparator that names a pre-release. ^1.2.3-beta.2 therefore admits 1.2.3-beta.4 but not
    // 1.2.4-beta.1, which is within the bounds, while the plain release 1.3.0 needs no such match.
    constexpr Case kCases[] = {
        {"^1.2.3", "1.5.0-beta", false},
        {"^1.2.3", "2.0.0-alpha", false},
        {"*", "1.0.0-alpha", false},
        {"<2.0.0", "2.0.0-rc.1", false},
        {"^1.2.3-beta.2", "1.2.3-beta.4", true},
        {"^1.2.3-beta.2", "1.2.3-beta.1", false},
        {"^1.2.3-beta.2", "1.2.4-beta.1", false},
        {"^1.2.3-beta.2", "1.3.0", true},
        {">=1.5.0-alpha <2", "1.5.0-beta", true},
        {">=1.5.0-alpha <2", "1.6.0-beta", false},
        {">=2.0.0-beta.1", "2.0.0-beta.1", true},
        {">=2.0.0-beta.1", "2.0.0", true},
        {"1.0.0-rc.1 || 2.x", "1.0.0-rc.1", true},
        {"~1.2.3-beta.2", "1.2.3-beta.3", true},
        {"~1.2.3-beta.2", "1.2.3-alpha", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.range) + " admits " + std::string(c.version));
        auto range = parse_range(c.range);
        ASSERT_TRUE(range) << range.error().full_text();
        EXPECT_EQ(satisfies(parse(c.version).value(), *range), c.admitted);
    }
}

TEST(SemverRange, ExpandsShorthandsIntoBounds) {
    using Op = Comparator::Op;
    auto bound = [](Op op, std::string_view text) { return Comparator{op, parse(text).value()}; };
    struct Expansion {
        std::string_view range;
        std::vector<Comparator> comparators;
    };
    // Upper bounds end in -0, the lowest pre-release, so that 2.0.0-alpha also falls outside ^1.2.
    // A partial right side of a hyphen range covers its group, which turns 2.3 into a bound below
    // 2.4.0-0. A lone `*` gives one alternative without comparators, not an empty list of
    // alternatives.
    const Expansion kCases[] = {
        {"^1.2", {bound(Op::GreaterEqual, "1.2.0"), bound(Op::Less, "2.0.0-0")}},
        {"~0.3.1", {bound(Op::GreaterEqual, "0.3.1"), bound(Op::Less, "0.4.0-0")}},
        {"1.2.3 - 2.3", {bound(Op::GreaterEqual, "1.2.3"), bound(Op::Less, "2.4.0-0")}},
        {">1.2", {bound(Op::GreaterEqual, "1.3.0")}},
        {"<=1", {bound(Op::Less, "2.0.0-0")}},
        {"*", {}},
    };
    for (const Expansion& c : kCases) {
        SCOPED_TRACE(c.range);
        auto range = parse_range(c.range);
        ASSERT_TRUE(range) << range.error().full_text();
        // Checked before indexing, since reading the first entry of an empty vector is undefined.
        ASSERT_EQ(range->alternatives.size(), 1u);
        EXPECT_EQ(range->alternatives[0], c.comparators);
    }
}

TEST(SemverRange, RefusesMalformedRanges) {
    struct Refusal {
        std::string_view range;
        std::string_view message;
    };
    // In `|||` the first two bars are the separator and the third is read as a version. A hyphen
    // with nothing after it is likewise read as a version and not as a range.
    constexpr Refusal kCases[] = {
        {"latest", "invalid range \"latest\": invalid version \"latest\""},
        {">=01.2", "leading zero in the major number"},
        {"1.x.3", "a number follows a wildcard"},
        {"^1.2.3 ||| 2", "invalid version \"|\""},
        {"1.2.3 - ", "invalid version \"-\""},
        {">=", "empty version"},
        {"~1.2.3-01", "leading zero in pre-release identifier"},
        {"1.2.x-beta", "'-' needs all three numbers"},
    };
    for (const Refusal& c : kCases) {
        SCOPED_TRACE(c.range);
        EXPECT_THAT(parse_range(c.range), HasError(std::string(c.message)));
    }
    // The text is all digits, but its length of 3,000 bytes must be refused before the number is
    // considered.
    EXPECT_THAT(parse_range(std::string(3000, '1')), HasError("longer than 2048 bytes"));
}

TEST(NpmRequirement, ReadsRangesFirstThenDistTags) {
    auto range = parse_npm_requirement("^1.2");
    ASSERT_TRUE(range);
    ASSERT_TRUE(std::holds_alternative<Range>(*range));
    EXPECT_TRUE(satisfies(*parse("1.9.0"), std::get<Range>(*range)));
    // An empty text is a range that admits any release, not a tag with an empty name.
    auto empty = parse_npm_requirement("");
    ASSERT_TRUE(empty && std::holds_alternative<Range>(*empty));
    EXPECT_TRUE(satisfies(*parse("0.0.1"), std::get<Range>(*empty)));
    // None of these parse as ranges, so they become tags; hyphens, dots and digits are allowed
    // after the first letter.
    for (std::string_view tag : {"latest", "next", "beta-2", "canary.1"}) {
        SCOPED_TRACE(tag);
        auto read = parse_npm_requirement(tag);
        ASSERT_TRUE(read);
        // `std::get` throws if the text was taken for a range, which fails the test.
        EXPECT_EQ(std::get<DistTag>(*read).name, tag);
    }
    // Failing as a range is not enough to become a tag: these hold a colon, a slash or a blank,
    // begin with a hyphen, or, like 1.x.3, are broken ranges.
    for (std::string_view refused :
         {"npm:other@1", "git+https://x/y.git", "file:../x", "1.x.3", "-tag", "la test"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(parse_npm_requirement(refused));
    }
}

} // namespace
} // namespace tarvex_platform::semver
