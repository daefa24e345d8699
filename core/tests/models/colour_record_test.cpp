/*
 * Checks how colours and style spans are turned into the JSON form that scripts see, and back.
 * Reading has two stages: color_wire_from_script_form picks a shape by the JSON alone, then
 * color_from_wire resolves names for the foreground or background side. An unknown name therefore
 * passes the first stage and fails in the second. The cases are tables, with a trace that names
 * the failing entry.
 */
#include "models/colour_record.hpp"

#include "compact_json.hpp"
#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_core::models {
namespace {

using session::Color;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;

json::Value tree(std::string_view text) { return json::parse(text).value(); }

TEST(ColorScriptForm, WritesAnsiRgbAndRoles) {
    struct Case {
        Color color;
        std::string_view form;
    };
    // Both default colours are written as the same "default", and the flag of DefaultForeground is
    // not written either, so a reader has to supply the side.
    const Case cases[] = {
        {Color::Ansi{1, true}, R"({"color":"red","bold":true})"},
        {Color::Ansi{7, false}, R"({"color":"white","bold":false})"},
        {Color::Rgb{255, 0, 12}, R"({"r":255,"g":0,"b":12})"},
        {Color::Echo{}, R"("echo")"},
        {Color::Output{}, R"("output")"},
        {Color::Warn{}, R"("warn")"},
        {Color::DefaultForeground{true}, R"("default")"},
        {Color::DefaultBackground{}, R"("default")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        EXPECT_EQ(compact(color_to_script_form(c.color)), c.form);
    }
}

TEST(ColorScriptForm, ReadsTheFirstShapeThatFits) {
    struct Case {
        std::string_view text;
        std::optional<ColorWire> wire;
    };
    // An object is tried as RGB first and as a name with a bold flag second. With r = 255 the RGB
    // shape wins although color and bold are there too; with r = 1.5 it does not fit, and the same
    // keys give the second shape. Extra keys such as "x" do no harm.
    const Case cases[] = {
        {"null", std::nullopt},
        {R"("red")", ColorWire{ColorWire::Name{"red"}}},
        {R"("no such colour")", ColorWire{ColorWire::Name{"no such colour"}}},
        {R"({"r": 255, "g": 0, "b": 0, "color": "red", "bold": true})",
         ColorWire{ColorWire::Rgb{255, 0, 0}}},
        {R"({"r": 1.5, "g": 0, "b": 0, "color": "red", "bold": true})",
         ColorWire{ColorWire::AnsiBold{"red", true}}},
        {R"({"color": "warn", "bold": false, "x": []})",
         ColorWire{ColorWire::AnsiBold{"warn", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto wire = color_wire_from_script_form(tree(c.text));
        ASSERT_THAT(wire, IsOk());
        EXPECT_EQ(*wire, c.wire);
    }
}

// Channels must be whole numbers from 0 to 255, with all three present, and bold is required and
// must be a boolean. The object with 1.5 fails here because it has no color and bold to fall back
// on.
TEST(ColorScriptForm, RefusesValuesThatFitNoShape) {
    for (std::string_view text :
         {R"({"r": 256, "g": 0, "b": 0})", R"({"r": 1.5, "g": 0, "b": 0})",
          R"({"r": -1, "g": 0, "b": 0})", R"({"r": "1", "g": 0, "b": 0})", R"({"r": 1, "g": 2})",
          R"({"color": "red"})", R"({"color": "red", "bold": 1})", "[255, 0, 0]", "12", "true",
          "{}"}) {
        SCOPED_TRACE(text);
        EXPECT_THAT(color_wire_from_script_form(tree(text)),
                    HasError("data did not match any variant of untagged enum ColorWire"));
    }
}

TEST(ColorScriptForm, AppliesNamesAndAnsiPairs) {
    struct Case {
        ColorWire wire;
        ColorSide side;
        Color color;
    };
    // A bare ANSI name means the bold variant on either side, so "red" gives Ansi{1, true}; the
    // non-bold one needs the pair with bold false. Only "default" depends on the side.
    const Case cases[] = {
        {{ColorWire::Name{"red"}}, ColorSide::Foreground, Color::Ansi{1, true}},
        {{ColorWire::Name{"black"}}, ColorSide::Background, Color::Ansi{0, true}},
        {{ColorWire::Name{"echo"}}, ColorSide::Foreground, Color::Echo{}},
        {{ColorWire::Name{"output"}}, ColorSide::Foreground, Color::Output{}},
        {{ColorWire::Name{"warn"}}, ColorSide::Background, Color::Warn{}},
        {{ColorWire::Name{"default"}}, ColorSide::Foreground, Color::DefaultForeground{}},
        {{ColorWire::Name{"default"}}, ColorSide::Background, Color::DefaultBackground{}},
        {{ColorWire::AnsiBold{"red", false}}, ColorSide::Foreground, Color::Ansi{1, false}},
        {{ColorWire::AnsiBold{"cyan", true}}, ColorSide::Foreground, Color::Ansi{6, true}},
        {{ColorWire::Rgb{1, 2, 3}}, ColorSide::Background, Color::Rgb{1, 2, 3}},
    };
    for (const Case& c : cases) {
        auto color = color_from_wire(c.wire, c.side);
        ASSERT_THAT(color, IsOk());
        EXPECT_EQ(*color, c.color);
    }
    // Names are matched with their case.
    EXPECT_THAT(color_from_wire({ColorWire::Name{"Red"}}, ColorSide::Foreground),
                HasError("unknown color \"Red\""));
    // "warn" is a valid bare name, but the pair takes ANSI names only.
    EXPECT_THAT(color_from_wire({ColorWire::AnsiBold{"warn", false}}, ColorSide::Foreground),
                HasError("unknown ANSI color \"warn\""));
}

TEST(ColorScriptForm, AWrittenColourReadsBackAsTheSameColour) {
    for (const Color& color :
         {Color(Color::Ansi{3, false}), Color(Color::Ansi{4, true}), Color(Color::Rgb{9, 8, 7}),
          Color(Color::Warn{}), Color(Color::DefaultBackground{})}) {
        auto wire = color_wire_from_script_form(color_to_script_form(color));
        ASSERT_THAT(wire, IsOk());
        // JSON null reads as a success without a colour, so the result and the optional inside it
        // are checked separately before the double dereference.
        ASSERT_TRUE(wire->has_value());
        // The side matters for DefaultBackground alone in this list: read back as a foreground,
        // its "default" would become DefaultForeground.
        EXPECT_EQ(color_from_wire(**wire, ColorSide::Background), color);
    }
}

// Offsets are 64-bit in a span but limited to 32 bits in the script form. 5'000'000'000 becomes
// the maximum, 4294967295; cutting off the high bits would give 705032704, a plausible but wrong
// offset.
TEST(StyleSpanScriptForm, WritesOffsetsClampedAndBothColours) {
    EXPECT_EQ(
        compact(style_span_to_script_form(
            {.begin = 3, .end = 5'000'000'000, .fg = Color::Ansi{2, false}, .bg = Color::Echo{}})),
        R"({"begin":3,"end":4294967295,"fg":{"color":"green","bold":false},"bg":"echo"})");
}

} // namespace
} // namespace tarvex_core::models
