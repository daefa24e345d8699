/*
 * Pins the wording that error messages are built from, apart from any reading. One table covers
 * how a found value is described, and the other how the permitted names of an enum are listed.
 */
#include "json/messages.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace tarvex_platform::json {
namespace {

TEST(JsonMessages, DescribeFoundValuesTheWayMessagesShowThem) {
    struct Case {
        Found found;
        std::string_view text;
    };
    // A whole float keeps its ".0" so that it can't be mistaken for an integer. In strings,
    // quotes, backslashes and control characters are escaped, but é stays readable. The space
    // after \x01 ends that escape; without it the letters of "caf" would be taken as further hex
    // digits.
    const Case cases[] = {
        {Found::null(), "null"},
        {Found::of_bool(false), "boolean `false`"},
        {Found::of_unsigned(18446744073709551615ULL), "integer `18446744073709551615`"},
        {Found::of_signed(-4), "integer `-4`"},
        {Found::of_float(2.0), "floating point `2.0`"},
        {Found::of_float(-1e-7), "floating point `-1e-7`"},
        {Found::of_string("tab\there \"q\" \\ \x01 caf\xC3\xA9"),
         R"(string "tab\there \"q\" \\ \u{1} café")"},
        {Found::sequence(), "sequence"},
        {Found::map(), "map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(describe(c.found), c.text);
    }
}

TEST(JsonMessages, UnknownVariantListsTheChoicesByCount) {
    constexpr std::array<std::string_view, 3> kNames = {"a", "b", "c"};
    struct Case {
        std::size_t count;
        std::string_view text;
    };
    const Case cases[] = {
        {0, "unknown variant `x`, there are no variants"},
        {1, "unknown variant `x`, expected `a`"},
        {2, "unknown variant `x`, expected `a` or `b`"},
        {3, "unknown variant `x`, expected one of `a`, `b`, `c`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // Taking the first few names of one array gives lists of zero to three choices.
        EXPECT_EQ(unknown_variant_message("x", std::span(kNames).first(c.count)), c.text);
    }
}

} // namespace
} // namespace tarvex_platform::json
