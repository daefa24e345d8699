/*
 * Checks parse_css_color with one table of accepted texts and their exact channels, and one of
 * texts it must refuse. Colour channels are doubles on a 0 to 255 scale and alpha runs from 0 to
 * 1.
 */
#include "color/css_color.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex_platform::color {
namespace {

TEST(CssColor, ReadsNamesHexAndColourFunctions) {
    struct Case {
        std::string_view text;
        CssColor color;
    };
    // Colour channels keep fractions and values outside the scale, such as 255.4 and -3, while an
    // alpha of 7 is cut to 1. A short hex digit is doubled, so the 8 in #F008 becomes 0x88, or 136
    // / 255. Hues wrap round the circle: -240deg equals 120, and 0.5turn is 180 degrees.
    constexpr Case kCases[] = {
        {"red", {255, 0, 0, 1}},
        {" RebeccaPurple\t", {0x66, 0x33, 0x99, 1}},
        {"lightgoldenrodyellow", {0xfa, 0xfa, 0xd2, 1}},
        {"transparent", {0, 0, 0, 0}},
        {"#f00", {255, 0, 0, 1}},
        {"#F008", {255, 0, 0, 0x88 / 255.0}},
        {"#336699", {0x33, 0x66, 0x99, 1}},
        {"#33669980", {0x33, 0x66, 0x99, 0x80 / 255.0}},
        {"rgb(127.5, 255.4, -3)", {127.5, 255.4, -3, 1}},
        {"rgba(0,0,0,0.456)", {0, 0, 0, 0.456}},
        {"rgb(10 20 30)", {10, 20, 30, 1}},
        {"rgb(100% 0% 50% / 25%)", {255, 0, 127.5, 0.25}},
        {"rgba(1, 2, 3, 7)", {1, 2, 3, 1}},
        {"rgb(+1e1 .5 0)", {10, 0.5, 0, 1}},
        {"hsl(120, 100%, 50%)", {0, 255, 0, 1}},
        {"hsla(-240deg 100% 50% / 0.5)", {0, 255, 0, 0.5}},
        {"hsl(0.5turn 100% 25%)", {0, 127.5, 127.5, 1}},
        {"hsl(0 0% 100%)", {255, 255, 255, 1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        auto read = parse_css_color(c.text);
        ASSERT_TRUE(read.has_value()) << read.error().message();
        // EXPECT_DOUBLE_EQ allows a few units in the last place, which covers the rounding in
        // percentages and hue arithmetic.
        EXPECT_DOUBLE_EQ(read->red, c.color.red);
        EXPECT_DOUBLE_EQ(read->green, c.color.green);
        EXPECT_DOUBLE_EQ(read->blue, c.color.blue);
        EXPECT_DOUBLE_EQ(read->alpha, c.color.alpha);
    }
}

TEST(CssColor, RefusesWhatIsNoColour) {
    // Besides plain nonsense, the table pins the syntax limits: a slash cannot follow
    // comma-separated channels, units and non-finite numbers are refused, and the closing bracket
    // is required.
    constexpr std::string_view kTexts[] = {
        "",
        "   ",
        "#12",
        "#ggg",
        "#1234567",
        "notacolor",
        "currentcolor",
        "rgb(1,2)",
        "rgb(1,,2,3)",
        "rgb(1 2 3 / 4 / 5)",
        "rgb(inf,0,0)",
        "rgb(1, 2, 3 / 4)",
        "rgb(1px,2,3)",
        "hsl(1, 2, 3, 4, 5)",
        "cmyk(1,2,3,4)",
        "rgb(1,2,3",
        "hsl(nan 1% 1%)",
    };
    for (std::string_view text : kTexts) {
        SCOPED_TRACE(text);
        auto read = parse_css_color(text);
        ASSERT_FALSE(read.has_value());
        // Only the common start of the message is compared, so the rest may vary with the text.
        EXPECT_TRUE(read.error().message().starts_with("invalid colour `"))
            << read.error().message();
    }
}

} // namespace
} // namespace tarvex_platform::color
