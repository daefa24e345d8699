/*
 * Checks how a colour moves between its in-memory value and its JSON script form. Writing takes
 * one step, color_to_script_form. Reading takes two: color_wire_from_script_form decides only
 * which shape the JSON has, then color_from_wire looks up the names and needs to know which side
 * of the text the colour is for. An unknown name therefore passes the first step and fails in the
 * second. The last test writes a whole style span, offsets included.
 */
#include "settings/colour_record.hpp"

#include "fixtures/compact_json.hpp"
#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_records::settings {
namespace {

using tarvex_records::terminal_text::Color;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;

// Unwraps the parse result unchecked, so callers must pass well-formed JSON.
json::Value tree(std::string_view text) { return json::parse(text).value(); }

TEST(ColorScriptForm, WritesAnsiRgbAndRoles) {
    struct Case {
        terminal_text::Color color;
        std::string_view form;
    };
    // Both default colours write the same word "default". The side is lost in the script form,
    // which is why reading back needs a ColorSide.
    const Case cases[] = {
        {terminal_text::Color::Ansi{1, true}, R"({"color":"red","bold":true})"},
        {terminal_text::Color::Ansi{7, false}, R"({"color":"white","bold":false})"},
        {terminal_text::Color::Rgb{255, 0, 12}, R"({"r":255,"g":0,"b":12})"},
        {terminal_text::Color::Echo{}, R"("echo")"},
        {terminal_text::Color::Output{}, R"("output")"},
        {terminal_text::Color::Warn{}, R"("warn")"},
        {terminal_text::Color::DefaultForeground{true}, R"("default")"},
        {terminal_text::Color::DefaultBackground{}, R"("default")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        EXPECT_EQ(fixtures::compact(color_to_script_form(c.color)), c.form);
    }
}

TEST(ColorScriptForm, ReadsTheFirstShapeThatFits) {
    struct Case {
        std::string_view text;
        std::optional<ColorWire> wire;
    };
    // Shapes are tried in order, and a failed one falls through to the next. With all five members
    // present, r = 255 fits Rgb and wins; with r = 1.5 Rgb no longer fits, so the same object
    // reads as AnsiBold. Members outside the shape, such as "x", are ignored, and null succeeds as
    // an empty optional.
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

TEST(ColorScriptForm, RefusesValuesThatFitNoShape) {
    // Nothing is rounded, clamped or converted: 256 is one past the largest channel value, "1" is
    // not a number and 1 is not a boolean.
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
        terminal_text::Color color;
    };
    // A bare ANSI name turns bold on, so "red" becomes Ansi{1, true}, while a pair keeps its own
    // flag. "default" is the name whose result here changes with the side.
    const Case cases[] = {
        {{ColorWire::Name{"red"}}, ColorSide::Foreground, terminal_text::Color::Ansi{1, true}},
        {{ColorWire::Name{"black"}}, ColorSide::Background, terminal_text::Color::Ansi{0, true}},
        {{ColorWire::Name{"echo"}}, ColorSide::Foreground, terminal_text::Color::Echo{}},
        {{ColorWire::Name{"output"}}, ColorSide::Foreground, terminal_text::Color::Output{}},
        {{ColorWire::Name{"warn"}}, ColorSide::Background, terminal_text::Color::Warn{}},
        {{ColorWire::Name{"default"}},
         ColorSide::Foreground,
         terminal_text::Color::DefaultForeground{}},
        {{ColorWire::Name{"default"}},
         ColorSide::Background,
         terminal_text::Color::DefaultBackground{}},
        {{ColorWire::AnsiBold{"red", false}},
         ColorSide::Foreground,
         terminal_text::Color::Ansi{1, false}},
        {{ColorWire::AnsiBold{"cyan", true}},
         ColorSide::Foreground,
         terminal_text::Color::Ansi{6, true}},
        {{ColorWire::Rgb{1, 2, 3}}, ColorSide::Background, terminal_text::Color::Rgb{1, 2, 3}},
    };
    for (const Case& c : cases) {
        auto color = color_from_wire(c.wire, c.side);
        ASSERT_THAT(color, IsOk());
        EXPECT_EQ(*color, c.color);
    }
    // Names are case-sensitive. Role names work only as bare names: the pair with "warn" has a
    // valid shape but is refused here.
    EXPECT_THAT(color_from_wire({ColorWire::Name{"Red"}}, ColorSide::Foreground),
                HasError("unknown color \"Red\""));
    EXPECT_THAT(color_from_wire({ColorWire::AnsiBold{"warn", false}}, ColorSide::Foreground),
                HasError("unknown ANSI color \"warn\""));
}

TEST(ColorScriptForm, AWrittenColourReadsBackAsTheSameColour) {
    for (const terminal_text::Color& color :
         {terminal_text::Color(terminal_text::Color::Ansi{3, false}),
          terminal_text::Color(terminal_text::Color::Ansi{4, true}),
          terminal_text::Color(terminal_text::Color::Rgb{9, 8, 7}),
          terminal_text::Color(terminal_text::Color::Warn{}),
          terminal_text::Color(terminal_text::Color::DefaultBackground{})}) {
        // Background is the side used below because the list holds DefaultBackground; "default"
        // read for the foreground would give a different colour.
        auto wire = color_wire_from_script_form(color_to_script_form(color));
        ASSERT_THAT(wire, IsOk());
        // Guards the double dereference below: the outer level is the read result, the inner one
        // the optional that null leaves empty.
        ASSERT_TRUE(wire->has_value());
        EXPECT_EQ(color_from_wire(**wire, ColorSide::Background), color);
    }
}

TEST(StyleSpanScriptForm, WritesOffsetsClampedAndBothColours) {
    // An end of 5,000,000,000 does not fit in 32 bits. It must stop at 4294967295; plain
    // truncation would wrap it to 705032704.
    EXPECT_EQ(
        fixtures::compact(style_span_to_script_form({.begin = 3,
                                                     .end = 5'000'000'000,
                                                     .fg = terminal_text::Color::Ansi{2, false},
                                                     .bg = terminal_text::Color::Echo{}})),
        R"({"begin":3,"end":4294967295,"fg":{"color":"green","bold":false},"bg":"echo"})");
}

} // namespace
} // namespace tarvex_records::settings
