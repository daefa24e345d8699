/*
 * Checks conversions between script values and C++ types in both directions. For reading, an
 * expression is evaluated, passed to a reader and flattened to text by the describe_form
 * overloads, with failures shown as "error: ..." or "threw: ...". For writing, the V8 value is
 * turned into JSON by the same runtime, so names, member order and number kinds can be compared as
 * text. The last test needs no runtime: it builds isolate tokens and parses creator texts
 * directly.
 */
#include "api_values/script_forms.hpp"

#include "api_values/isolate_identity.hpp"
#include "harness.hpp"
#include "json/codec.hpp"
#include "testing/matchers.hpp"
#include "uuid/uuid.hpp"
#include "variant/overloaded.hpp"

#include <boost/asio/io_context.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tarvex_engine::api_values {

using tarvex_records::terminal_text::Color;
using tarvex_records::terminal_text::SharedText;
namespace {

namespace js = tarvex_jsrt;
namespace json = tarvex_platform::json;
using tarvex_records::terminal_text::Color;

// Prints the colour by its index, as in "ansi 1 bold". There is no catch-all lambda, so an
// alternative that none of these accepts stops the build.
std::string describe_form(const Color& color) {
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [](const Color::Ansi& a) {
                return fmt::format("ansi {} {}", a.index, a.bold ? "bold" : "dim");
            },
            [](const Color::Rgb& c) { return fmt::format("rgb {} {} {}", c.r, c.g, c.b); },
            [](const Color::Echo&) { return std::string("echo"); },
            [](const Color::Output&) { return std::string("output"); },
            [](const Color::Warn&) { return std::string("warn"); },
            [](const Color::DefaultForeground&) { return std::string("default fg"); },
            [](const Color::DefaultBackground&) { return std::string("default bg"); },
        },
        color.value);
}

// Keeps the colour's name and prints the flag as true or false, so "ansi red true" here differs
// from the resolved "ansi 1 bold" above.
std::string describe_form(const tarvex_records::settings::ColorWire& wire) {
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [](const tarvex_records::settings::ColorWire::Name& n) { return "name " + n.text; },
            [](const tarvex_records::settings::ColorWire::Rgb& c) {
                return fmt::format("rgb {} {} {}", c.r, c.g, c.b);
            },
            [](const tarvex_records::settings::ColorWire::AnsiBold& a) {
                return fmt::format("ansi {} {}", a.color, a.bold);
            },
        },
        wire.value);
}

std::string describe_form(const tarvex_records::settings::LinkWire& link) {
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [](const tarvex_records::settings::LinkWire::Send& s) { return "send " + s.send; },
            [](const tarvex_records::settings::LinkWire::Callback& c) {
                return fmt::format("cb {}", c.cb);
            },
        },
        link.value);
}

std::string describe_form(const std::string& text) { return text; }
std::string describe_form(double number) { return fmt::format("{}", number); }
// Checks the sign bit of a NaN by hand, because a comparison with zero cannot reveal it.
std::string describe_form(float number) {
    if (std::isnan(number)) return std::signbit(number) ? "-nan" : "nan";
    return fmt::format("{}", number);
}

// The number overloads have to stand above this template, since built-in types bring no namespace
// in which a later overload could be found.
template <typename T> std::string describe_form(const std::optional<T>& value) {
    return value ? describe_form(*value) : "none";
}

class ScriptForms : public ::testing::Test {
protected:
    // Returns the described value, the converter's message when no exception is pending, or the
    // text of the exception that the reader left pending.
    template <typename Reader> std::string read(Reader reader, std::string_view expression) {
        js::testing::Entered entered(*runtime_);
        // Placed ahead of the evaluation and the reader call so that it holds whatever a getter
        // throws in between.
        v8::TryCatch try_catch(runtime_->isolate());
        v8::Local<v8::Value> value = js::testing::evaluate(entered, expression);
        auto read = reader(Scope{runtime_->isolate(), entered.context}, value);
        if (read) return describe_form(*read);
        if (!read.error().exception_pending) return "error: " + read.error().message;
        v8::String::Utf8Value thrown(runtime_->isolate(), try_catch.Exception());
        return std::string("threw: ") + *thrown;
    }

    // Writes with `writer` and shows the value as JSON, BigInts as "<n>n", and the member
    // order as written.
    template <typename Writer> std::string write(Writer writer) {
        js::testing::Entered entered(*runtime_);
        auto written = writer(Scope{runtime_->isolate(), entered.context});
        if (!written) return "error: " + written.error().message;
        // The evaluated source can reach the value only by name, so it is stored on the global
        // object; each write replaces the previous one.
        entered.context->Global()
            ->Set(entered.context, v8::String::NewFromUtf8Literal(runtime_->isolate(), "written"),
                  *written)
            .Check();
        // JSON.stringify throws on a BigInt, so the replacer turns it into a string first: 5n
        // appears as "5n", in quotes, and cannot be confused with the number 5.
        v8::Local<v8::Value> shown = js::testing::evaluate(
            entered, "JSON.stringify(written, (k, v) => typeof v === 'bigint' ? v + 'n' : v)");
        // The returned string is copied from the temporary's buffer before the temporary ends with
        // this statement.
        return *v8::String::Utf8Value(runtime_->isolate(), shown);
    }

    // Must come before runtime_, which is built on it and has to be destroyed first.
    boost::asio::io_context io_;
    std::unique_ptr<js::runtime::Runtime> runtime_ = js::testing::make_runtime(io_);
};

// Views are enough here because the tables hold literals, which also lets them be constexpr.
struct FormCase {
    std::string_view expression;
    std::string_view expected;
};

TEST_F(ScriptForms, ReadWireColoursAndLinksByTheFirstShapeThatFits) {
    // A full r, g, b set wins even when color and bold are present too. Each channel must be a
    // whole number from 0 to 255, so 256, 1.5 and -1 fit no shape, while 255.0 is the same script
    // value as 255. A colour name in an object needs its bold flag. An exception from a getter is
    // passed on and not turned into the "did not match" message.
    constexpr FormCase kColours[] = {
        {"'red'", "name red"},
        {"null", "none"},
        {"undefined", "none"},
        {"({color: 'red', bold: false})", "ansi red false"},
        {"({r: 255, g: 0, b: 0, color: 'red', bold: true})", "rgb 255 0 0"},
        {"({r: 255.0, g: 0, b: 0})", "rgb 255 0 0"},
        {"({r: 256, g: 0, b: 0})",
         "error: data did not match any variant of untagged enum ColorWire"},
        {"({r: 1.5, g: 0, b: 0})",
         "error: data did not match any variant of untagged enum ColorWire"},
        {"({r: -1, g: 0, b: 0})",
         "error: data did not match any variant of untagged enum ColorWire"},
        {"({color: 'red'})", "error: data did not match any variant of untagged enum ColorWire"},
        {"[255, 0, 0]", "error: data did not match any variant of untagged enum ColorWire"},
        {"({get r() { throw new Error('trap'); }})", "threw: Error: trap"},
    };
    for (const FormCase& c : kColours) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(read(v8_deserialize_color, c.expression), c.expected);
    }
    // A callback number must fit in 32 unsigned bits: 4294967295 is accepted and 4294967296 is
    // not. A BigInt is refused even when it is small, and `send` wins when both keys are present.
    constexpr FormCase kLinks[] = {
        {"({cb: 3})", "cb 3"},
        {"({cb: 4294967295})", "cb 4294967295"},
        {"({send: 'look', cb: 1})", "send look"},
        {"null", "none"},
        {"({cb: -1})", "error: data did not match any variant of untagged enum LinkWire"},
        {"({cb: 4294967296})", "error: data did not match any variant of untagged enum LinkWire"},
        {"({cb: 1.5})", "error: data did not match any variant of untagged enum LinkWire"},
        {"({cb: 2n})", "error: data did not match any variant of untagged enum LinkWire"},
    };
    for (const FormCase& c : kLinks) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(read(v8_deserialize_link, c.expression), c.expected);
    }
}

TEST_F(ScriptForms, AppliesLenientHighlightColoursWithTheirOwnMessages) {
    // Binds the side, so that the three-argument function fits the two-argument reader that read()
    // expects.
    auto fg = [](const Scope& s, v8::Local<v8::Value> v) {
        return span_color_from_v8(s, v, tarvex_records::settings::ColorSide::Foreground);
    };
    auto bg = [](const Scope& s, v8::Local<v8::Value> v) {
        return span_color_from_v8(s, v, tarvex_records::settings::ColorSide::Background);
    };
    // Unlike the wire reader, this one clamps and truncates channels: 300 becomes 255, -5 becomes
    // 0, 12.6 becomes 12 and NaN becomes 0. If a channel is missing, the object is treated as a
    // named colour, hence "undefined" in the message for {r: 1, g: 2}. A bare 'red' is bold, while
    // an object without `bold` is dim, and any truthy `bold` counts. Names are case-sensitive.
    constexpr FormCase kCases[] = {
        {"'red'", "ansi 1 bold"},
        {"'echo'", "echo"},
        {"'default'", "default fg"},
        {"null", "none"},
        {"'Red'", "error: Unknown color: Red"},
        {"5", "error: Color must be a string or object"},
        {"({r: 300, g: -5, b: 12.6})", "rgb 255 0 12"},
        {"({r: NaN, g: 0, b: 0})", "rgb 0 0 0"},
        {"({color: 'blue'})", "ansi 4 dim"},
        {"({color: 'blue', bold: 1})", "ansi 4 bold"},
        {"({color: 'warn', bold: true})", "error: Unknown ANSI color: warn"},
        {"({r: 1, g: 2})", "error: Unknown ANSI color: undefined"},
        {"({get color() { throw new Error('x'); }})", "error: Invalid color object"},
        // A conversion that throws reads as the empty text, a "bold" that throws as false.
        {"({color: Symbol('s')})", "error: Unknown ANSI color: "},
        {"({color: {toString() { throw 1; }}})", "error: Unknown ANSI color: "},
        {"({color: 'red', get bold() { throw 1; }})", "ansi 1 dim"},
    };
    for (const FormCase& c : kCases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(read(fg, c.expression), c.expected);
    }
    // The same word gives a different colour for each side, which is why the reader needs to be
    // told the side.
    EXPECT_EQ(read(bg, "'default'"), "default bg");
    // The reader's own message replaces the script's exception, which must not stay pending.
    js::testing::Entered entered(*runtime_);
    // Sees only what the reader leaves behind. The call is made directly because read() has a
    // TryCatch of its own and does not report whether it caught something.
    v8::TryCatch outer(runtime_->isolate());
    auto failed = span_color_from_v8(
        {runtime_->isolate(), entered.context},
        js::testing::evaluate(entered, "({get color() { throw new Error('x'); }})"),
        tarvex_records::settings::ColorSide::Foreground);
    EXPECT_FALSE(failed);
    EXPECT_FALSE(outer.HasCaught());
}

TEST_F(ScriptForms, ReadOptionalNumbersAsDoublesOrFloats) {
    // A BigInt is converted, becoming an infinity when it is beyond the double range, but a
    // numeric string is refused. Null and undefined both mean that no number was given.
    constexpr FormCase kDoubles[] = {
        {"300n", "300"},
        {"null", "none"},
        {"undefined", "none"},
        {"2.5", "2.5"},
        {"-(2n ** 1100n)", "-inf"},
        {"'300'", "error: invalid type; expected: number, got: string"},
    };
    for (const FormCase& c : kDoubles) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(read(v8_number_to_f64, c.expression), c.expected);
    }
    // Formatted as a float, 0.1 prints as "0.1"; as a widened double it would show the rounding
    // error. The signs of zero and NaN survive the conversion, and 1e40 overflows to infinity.
    constexpr FormCase kFloats[] = {
        {"0.1", "0.1"},
        {"-0", "-0"},
        {"-NaN", "-nan"},
        {"1e40", "inf"},
        {"true", "error: invalid type; expected: number, got: Boolean"},
    };
    for (const FormCase& c : kFloats) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(read(v8_number_to_f32, c.expression), c.expected);
    }
}

TEST_F(ScriptForms, WritesColoursPanesAndSpans) {
    // The palette index is written as its name, so index 1 becomes "red".
    EXPECT_EQ(write([](const Scope& s) {
                  return v8_serialize_color(s, Color::Ansi{1, true});
              }),
              R"({"color":"red","bold":true})");
    EXPECT_EQ(write([](const Scope& s) {
                  return v8_serialize_color(s, Color::Rgb{1, 2, 3});
              }),
              R"({"r":1,"g":2,"b":3})");
    EXPECT_EQ(write([](const Scope& s) { return v8_serialize_color(s, Color::Warn{}); }),
              R"("warn")");
    // A name id of 0 must be written as 0; the next case, which sets no id, gives null, so zero is
    // not taken for absent.
    EXPECT_EQ(write([](const Scope& s) {
                  return v8_serialize_pane_info(
                      s, {.name = "main",
                          .kind = tarvex_records::settings::PaneKind::Terminal,
                          .is_main = true,
                          .name_id = 0,
                          .created = false});
              }),
              R"({"name":"main","kind":"terminal","isMain":true,"nameId":0,"created":false})");
    EXPECT_EQ(write([](const Scope& s) {
                  return v8_serialize_pane_info(
                      s, {.name = "Chat", .kind = tarvex_records::settings::PaneKind::Widgets});
              }),
              R"({"name":"Chat","kind":"widgets","isMain":false,"nameId":null,"created":false})");
    // The end offset is larger than 32 bits can hold and is written as the limit 4294967295;
    // wrapping around would give 705032704. The default background is written as plain "default",
    // without its side.
    const std::vector<tarvex_records::settings::StyleSpan> spans = {
        {.begin = 0,
         .end = 5000000000,
         .fg = Color::Ansi{2, false},
         .bg = Color::DefaultBackground{}}};
    EXPECT_EQ(
        write([&](const Scope& s) { return v8_serialize_style_spans(s, spans); }),
        R"([{"begin":0,"end":4294967295,"fg":{"color":"green","bold":false},"bg":"default"}])");
    // Written and read back unchanged, a colour keeps its meaning.
    EXPECT_EQ(read(v8_deserialize_color, R"(({"color":"red","bold":true}))"), "ansi red true");
}

TEST_F(ScriptForms, WritesSettingsAreaIdsRoomKeysAndParameterValues) {
    // Starts from the default settings, so the expected text also pins those defaults; only the
    // input behaviour is changed. In the JSON text the four backslashes stand for a prefix of two.
    tarvex_records::settings::ScriptSettings settings =
        tarvex_records::settings::script_settings_from_settings(
            tarvex_records::settings::Settings{});
    settings.command_input_behavior =
        tarvex_records::settings::CommandInputBehavior::SelectAllClearOnBlur;
    EXPECT_EQ(write([&](const Scope& s) { return v8_serialize_script_settings(s, settings); }),
              R"({"commandSeparator":";","rawLinePrefix":"\\\\","scrollbackLength":100000,)"
              R"("terminalFontFamily":"Geist Mono","terminalFontSize":16,"theme":"Tarvex",)"
              R"("commandInputBehavior":"selectAllClearOnBlur"})");

    // Dereferences the parse result unchecked, so it must be given well-formed ids.
    auto id = [](std::string_view text) { return *tarvex_platform::uuid::parse_uuid(text); };
    // An area id is written as the two 64-bit halves of its UUID. The first id has the halves 1
    // and 2, which are written as plain numbers. The second has 2^53 and the largest 64-bit value,
    // which are written as BigInts because doubles stop being exact for every integer from there
    // on.
    const std::vector<tarvex_records::settings::AreaId> areas = {
        id("00000000-0000-0001-0000-000000000002"), id("00200000-0000-0000-ffff-ffffffffffff")};
    EXPECT_EQ(write([&](const Scope& s) { return v8_serialize_area_id_list(s, areas); }),
              R"([[1,2],["9007199254740992n","18446744073709551615n"]])");
    // The path stays in order and repeats the area in every key; negative room numbers are kept.
    const std::vector<tarvex_records::map_keys::RoomKey> path = {
        {areas[0], 1}, {areas[0], -2}, {areas[0], 3}};
    EXPECT_EQ(write([&](const Scope& s) { return v8_serialize_room_key_list(s, path); }),
              R"([[[1,2],1],[[1,2],-2],[[1,2],3]])");
    EXPECT_EQ(write([&](const Scope& s) { return v8_serialize_room_key_list(s, {}); }), "[]");

    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it becomes a BigInt, as does
    // its negative. Members keep the order b, a, c, d and are not sorted.
    const json::Value params = *json::from_text<json::Value>(
        R"({"b": 1, "a": 9007199254740993, "c": [1.5, -3], "d": -9007199254740993})");
    EXPECT_EQ(write([&](const Scope& s) { return v8_serialize_json_value(s, params); }),
              R"({"b":1,"a":"9007199254740993n","c":[1.5,-3],"d":"-9007199254740993n"})");

    EXPECT_EQ(write([](const Scope& s) {
                  return v8_serialize_automation_view(
                      s, tarvex_records::automations::AutomationView{"n", "^x", false});
              }),
              R"({"name":"n","pattern":"^x","enabled":false})");
    EXPECT_EQ(write([](const Scope& s) { return v8_serialize_automation_view(s, std::nullopt); }),
              "null");
}

TEST_F(ScriptForms, ReadsMapEnumerationsByExactName) {
    // Accepts the exact name, a String object, or an object whose single key is the name. An
    // object with no keys or with two fails on its length before any name is looked at.
    constexpr FormCase kCases[] = {
        {"'North'", "North"},
        {"({South: 1})", "South"},
        {"new String('Special')", "Special"},
        {"'north'", "error: unknown variant `north`, expected one of `North`, `East`, `South`, "
                    "`West`, `Up`, `Down`, `Northeast`, `Northwest`, `Southeast`, `Southwest`, "
                    "`In`, `Out`, `Special`, `Other`"},
        {"({North: 1, South: 2})", "error: length mismatch, got: 2, expected: 1"},
        {"({})", "error: length mismatch, got: 0, expected: 1"},
        {"0", "error: invalid type; expected: enum, got: Number"},
        {"null", "error: invalid type; expected: enum, got: null"},
    };
    // Turns the enumeration into its name so that read() can describe it, and hands on the error
    // object whole, including its pending-exception flag.
    auto direction = [](const Scope& s, v8::Local<v8::Value> v) -> Converted<std::string> {
        auto read = v8_deserialize_direction(s, v);
        if (!read) return std::unexpected(read.error());
        return std::string(json::variant_name(*read));
    };
    for (const FormCase& c : kCases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(read(direction, c.expression), c.expected);
    }
    EXPECT_EQ(write([](const Scope& s) {
                  return v8_serialize_direction(s, tarvex_records::map_keys::Direction::Other);
              }),
              R"("Other")");
}

TEST(IsolateIdentity, TokensAndCreatorTexts) {
    // The token joins the number, the tag "pkg" and the three package texts with the 0x1F
    // separator. The package itself is called "pkg" here too, so that word appears twice.
    const LinkIsolateToken token =
        make_link_isolate_token(7, {tarvex_records::automations::IsolateId::Package{
                                       SharedText("ann"), SharedText("pkg"), SharedText("1.0.0")}});
    // The literal is split because a hex escape takes in every hex digit that follows: the "a" of
    // "ann" and the "1" of "1.0.0" would otherwise become part of the escape.
    EXPECT_EQ(token.text.view(), "7\x1Fpkg\x1F"
                                 "ann\x1Fpkg\x1F"
                                 "1.0.0");
    // An empty isolate id stands for the main isolate.
    EXPECT_EQ(make_link_isolate_token(3, {}).text.view(), "3\x1Fmain");

    // Surrounding spaces, an unknown key and any key order are accepted. The expected Package
    // lists the owner before the name, unlike the JSON.
    auto creator =
        creator_from_text(R"( {"kind":"package","name":"n","owner":"o","version":"1","x":2} )");
    // Stops the test here on failure, since the next check dereferences the result.
    ASSERT_THAT(creator, tarvex_testing::IsOk());
    EXPECT_EQ(*creator, (tarvex_records::automations::Creator{
                            tarvex_records::automations::Creator::Package{"o", "n", "1"}}));
    // Text after the closing brace is an error even though the object itself is complete.
    EXPECT_THAT(creator_from_text(R"({"kind":"user"} x)"), tarvex_testing::HasError("line 1"));
    EXPECT_THAT(creator_from_text(R"({"kind":"package","name":"n"})"),
                tarvex_testing::HasError("owner"));
}

} // namespace
} // namespace tarvex_engine::api_values
