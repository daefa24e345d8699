/*
 * Checks the text rules behind the inspector's fields: how typed text becomes an integer, a float
 * or a colour, and how a float is written back. The parsers return an empty optional for refused
 * text, so a table row with {} expects a refusal, not a zero.
 */
#include "windows/map_editor/inspector/values.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace tarvex_ui::windows::map_editor::inspector::values_test {
namespace {

TEST(InspectorValues, IntegersAreASignAndDigitsWithinThirtyTwoBits) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    // The last two accepted rows sit at the edge: -2147483648 is the smallest value, while
    // 2147483648 is one past the largest and is refused, not wrapped.
    const Case kCases[] = {
        {"12", 12},         {"+7", 7},
        {"-0", 0},          {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", {}}, {"", {}},
        {"-", {}},          {" 7", {}},
        {"12a", {}},        {"12.5", {}},
        {"0x10", {}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_integer(c.text), c.value);
    }
}

TEST(InspectorValues, NumbersAreFiniteThirtyTwoBitDecimals) {
    struct Case {
        const char* text;
        std::optional<float> value;
    };
    // 1e39 is well formed but above the float maximum of about 3.4e38, so it is refused instead of
    // becoming infinity.
    const Case kCases[] = {{"12", 12.0F},    {"-3.5", -3.5F}, {"+.5", 0.5F},    {"5.", 5.0F},
                           {"1e3", 1000.0F}, {"-0", -0.0F},   {"", {}},         {"-", {}},
                           {".", {}},        {"1,5", {}},     {" 12", {}},      {"0x10", {}},
                           {"inf", {}},      {"nan", {}},     {"Infinity", {}}, {"1e39", {}},
                           {"1e", {}},       {"e3", {}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_number(c.text), c.value);
    }
}

TEST(InspectorValues, NumbersAreWrittenShortestWithoutExponent) {
    struct Case {
        float value;
        const char* text;
    };
    // 0.1F is stored as roughly 0.1000000015, yet "0.1" is enough to read the same float back.
    const Case kCases[] = {{1.0F, "1"},       {2.5F, "2.5"},
                           {0.1F, "0.1"},     {100000000.0F, "100000000"},
                           {-3.25F, "-3.25"}, {-0.0F, "0"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(number_text(c.value), c.text);
        // Negative zero passes too: it is written "0", and 0.0F compares equal to -0.0F.
        EXPECT_EQ(parse_number(number_text(c.value)), c.value) << "reads back as written";
    }
}

TEST(InspectorValues, TheEmptyColourIsNoColourButNotAColour) {
    EXPECT_TRUE(is_color_or_empty(""));
    EXPECT_FALSE(is_color(""));
    EXPECT_TRUE(is_color("#ff0000"));
    EXPECT_FALSE(is_color_or_empty("not a colour"));
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::inspector::values_test
