/*
 * Checks how parse_color turns CSS colour text into RgbaColor: a table of accepted spellings with
 * their exact channels, then a list of texts that must yield no colour.
 */
#include "map/color.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex_cloud::map {
namespace {

TEST(ParseColor, RoundsChannelsToStepsOf255AndAlphaToHundredths) {
    struct Case {
        std::string_view text;
        RgbaColor color;
    };
    // Halves round up and out-of-range channels clamp: 127.5 becomes 128/255, as does 50%, and 300
    // becomes 1. An alpha of 0.125 becomes 0.13. In #0f08 the digit 8 doubles to 0x88, and 136/255
    // = 0.533 rounds to 0.53.
    const Case cases[] = {
        {"rgb(127.5, 255.4, -3)", {128 / 255.0F, 1.0F, 0.0F, 1.0F}},
        {"rgba(0, 0, 0, 0.456)", {0, 0, 0, 0.46F}},
        {"rgba(0, 0, 0, 0.454)", {0, 0, 0, 0.45F}},
        {"rgba(0, 0, 0, 0.125)", {0, 0, 0, 0.13F}},
        {"#ff8000", {1.0F, 128 / 255.0F, 0.0F, 1.0F}},
        {"White", {1.0F, 1.0F, 1.0F, 1.0F}},
        {"transparent", {0, 0, 0, 0}},
        {"rgb(300 -20 255.5)", {1.0F, 0.0F, 1.0F, 1.0F}},
        {"#0f08", {0, 1.0F, 0, 0.53F}},
        {"rgba(100%, 0%, 50%, 25%)", {1.0F, 0, 128 / 255.0F, 0.25F}},
        {"hsl(120, 100%, 50%)", {0, 1.0F, 0, 1.0F}},
        {"hsla(240deg 100% 50% / 0.333)", {0, 0, 1.0F, 0.33F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_color(c.text), c.color);
    }
    EXPECT_FLOAT_EQ(parse_color("rgb(128,0,0)")->red, 0.50196081F);
}

TEST(ParseColor, GivesNoneForTheEmptyTextAndNonColours) {
    for (std::string_view text : {"", " ", "#12", "nope", "rgb(1,2)", "currentcolor",
                                  "rgb(inf,0,0)", "hsl(nan 1% 1%)", "123", "rgb(1px,2,3)"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_color(text).has_value());
    }
}

} // namespace
} // namespace tarvex_cloud::map
