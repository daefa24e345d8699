/*
 * Runs JavaScript expressions in a real runtime, hands the resulting V8 values to the readers for
 * labels, shapes, links, properties and text lists, and compares one line of text per case. The
 * describe overloads flatten a record into that line, and the fixture's read joins them into a
 * bracketed list or reports the failure instead. A converter's own message comes out as "error:
 * ..." and a script exception as "threw: ...", so a single string comparison covers values,
 * rejections and getters that throw.
 */
#include "api_values/area_records.hpp"

#include "harness.hpp"
#include "uuid/uuid.hpp"

#include <boost/asio/io_context.hpp>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tarvex_engine::api_values {
namespace {

namespace map = tarvex_cloud::map;
namespace js = tarvex_jsrt;
using tarvex_platform::json::variant_name;

// Spells the non-finite values itself and drops the sign of a NaN; finite values use the shortest
// form, so 2 prints as "2" and 1.5 as "1.5".
std::string float_text(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    return fmt::format("{}", value);
}

// An empty text field still keeps its separators, so a label without a background colour shows two
// spaces after its colour.
std::string describe(const map::Label& l) {
    return fmt::format(
        "{} {} {},{} {}x{} {}/{} '{}' {} {} {} {} {}", tarvex_platform::uuid::format_uuid(l.id),
        l.level, float_text(l.x), float_text(l.y), float_text(l.width), float_text(l.height),
        variant_name(l.horizontal_alignment), variant_name(l.vertical_alignment), l.text, l.color,
        l.background_color, l.font_size, l.font_weight, l.is_secret ? "secret" : "shown");
}

// Absent colours print as "-". The id, position and size given in the test expressions are not
// printed, so these cases do not check them.
std::string describe(const map::Shape& s) {
    return fmt::format("{} {} {} {} {} {} {}", s.level, s.background_color.value_or("-"),
                       s.stroke_color.value_or("-"), variant_name(s.shape_type),
                       float_text(s.border_radius), float_text(s.stroke_width),
                       s.is_secret ? "secret" : "shown");
}

std::string describe(const map::LinkedAreaInfo& l) {
    return fmt::format("{} {} {} {}",
                       l.to_area_id ? tarvex_platform::uuid::format_uuid(*l.to_area_id) : "-",
                       l.name.value_or("-"), l.to_area_token.value_or("-"), l.visible);
}

std::string describe(const map::Property& p) {
    return fmt::format("{}={}{}", p.name, p.value, p.is_secret ? " secret" : "");
}

std::string describe(const std::string& text) { return text; }

// The string overload must be declared above this template: argument-dependent lookup on
// std::string does not search this namespace. An empty list gives "[]".
template <typename T> std::string describe(const std::vector<T>& items) {
    std::vector<std::string> parts;
    for (const T& item : items)
        parts.push_back(describe(item));
    return fmt::format("[{}]", fmt::join(parts, "; "));
}

class AreaRecordReaders : public ::testing::Test {
protected:
    // Reads `expression` with `reader` and describes the list, or the error.
    template <typename Reader> std::string read(Reader reader, std::string_view expression) {
        js::testing::Entered entered(*runtime_);
        // Must exist before the expression runs and the reader is called, so that an exception
        // from a getter is held here and its text can still be read below.
        v8::TryCatch try_catch(runtime_->isolate());
        v8::Local<v8::Value> value = js::testing::evaluate(entered, expression);
        auto read = reader(Scope{runtime_->isolate(), entered.context}, value);
        if (read) return describe(*read);
        // Without a pending exception the failure is the converter's own and carries its message;
        // otherwise the text has to come from the caught exception.
        if (!read.error().exception_pending) return "error: " + read.error().message;
        v8::String::Utf8Value thrown(runtime_->isolate(), try_catch.Exception());
        return std::string("threw: ") + *thrown;
    }

    // Declared before the runtime built on it, so it is constructed first and destroyed last.
    boost::asio::io_context io_;
    std::unique_ptr<js::runtime::Runtime> runtime_ = js::testing::make_runtime(io_);
};

// Owns its strings because many expressions are built at run time by label().
struct Case {
    std::string expression;
    std::string expected;
};

constexpr std::string_view kId = "67e55044-10b1-426f-9247-bb680e5fe0c8";

// A complete label with `overrides` spread over it.
std::string label(std::string_view overrides) {
    // The overrides come last because a repeated key in an object literal replaces the earlier
    // one: "level: 3.9" wins over "level: 1". Empty overrides leave a trailing comma, which
    // JavaScript allows. Doubled braces are fmt's escape for a single one.
    return fmt::format("[{{id: '{}', level: 1, x: 1.5, y: 2, width: 3, height: 4, "
                       "horizontal_alignment: 'Left', vertical_alignment: 'Top', text: 't', "
                       "color: '#fff', background_color: '', font_size: 12, font_weight: 400, "
                       "{}}}]",
                       kId, overrides);
}

TEST_F(AreaRecordReaders, ReadLabelsByTheFieldRules) {
    // Stops before the last word, so that each row can add "shown" or "secret".
    const std::string full = fmt::format("{} 1 1.5,2 3x4 Left/Top 't' #fff  12 400", kId);
    // Only a real true marks a label secret; 1 and 'true' do not. Null is a value of the wrong
    // type, while undefined counts as a missing field. With the id undefined and the level a
    // string, the level is reported, so a wrong type in a present field comes before an absent
    // one. An empty array passes as an object and fails on its first missing field, and a getter
    // on an unknown key is not called.
    const Case kCases[] = {
        {"[]", "[]"},
        {label(""), "[" + full + " shown]"},
        {label("is_secret: true"), "[" + full + " secret]"},
        {label("is_secret: 1"), "[" + full + " shown]"},
        {label("is_secret: 'true'"), "[" + full + " shown]"},
        {label("text: null"), "error: invalid type; expected: string, got: null"},
        {label("text: undefined"), "error: missing field `text`"},
        {label("id: undefined, level: '1'"), "error: invalid type; expected: integer, got: string"},
        {label("level: 3.9"),
         "[" + fmt::format("{} 3 ", kId) + "1.5,2 3x4 Left/Top 't' #fff  12 400 shown]"},
        {label("x: '1'"), "error: invalid type; expected: number, got: string"},
        {label("horizontal_alignment: 'center'"),
         "error: unknown variant `center`, expected one of `Left`, `Center`, `Right`"},
        {label("horizontal_alignment: {Left: 1, Right: 2}"),
         "error: length mismatch, got: 2, expected: 1"},
        {label("horizontal_alignment: 5"), "error: invalid type; expected: enum, got: Number"},
        {label("id: [1, 2]"), "error: invalid type; expected: string, got: array"},
        {label("id: 'abc'"), "error: UUID parsing failed: "},
        {"[5]", "error: invalid type; expected: object, got: Number"},
        {"[[]]", "error: missing field `id`"},
        {"({length: 0})", "error: invalid type; expected: array, got: unknown"},
        {"new Uint8Array(2)", "error: invalid type; expected: array, got: Uint8Array"},
        {"undefined", "error: invalid type; expected: array, got: undefined"},
        {label("get extra() { throw new Error('never read'); }"), "[" + full + " shown]"},
        {label("get color() { throw new Error('getter'); }"), "threw: Error: getter"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expression);
        const std::string got = read(labels_from_v8, c.expression);
        // An expected text ending in ": " is compared as a prefix, which leaves the UUID parser's
        // own wording open.
        if (c.expected.ends_with(": ")) {
            EXPECT_TRUE(got.starts_with(c.expected)) << got;
        } else {
            EXPECT_EQ(got, c.expected);
        }
    }
}

TEST_F(AreaRecordReaders, NarrowNumbersAndReadVariantsAndIdsInEveryForm) {
    auto level = [&](std::string_view value) {
        return read(labels_from_v8, label(fmt::format("level: {}", value)));
    };
    // Fractions are cut toward zero, numbers beyond 32 bits stop at the nearest limit and NaN
    // becomes 0. A BigInt keeps its low 32 bits instead, so 2^32 + 7 gives 7. The spaces around
    // each expected number keep it from matching inside another field.
    constexpr std::pair<std::string_view, std::string_view> kLevels[] = {
        {"-3.9", " -3 "}, {"1e12", " 2147483647 "},  {"-Infinity", " -2147483648 "},
        {"NaN", " 0 "},   {"2n ** 32n + 7n", " 7 "},
    };
    for (const auto& [value, expected] : kLevels) {
        SCOPED_TRACE(value);
        EXPECT_NE(level(value).find(expected), std::string::npos) << level(value);
    }
    auto x = [&](std::string_view value) {
        return read(labels_from_v8, label(fmt::format("x: {}", value)));
    };
    // 1e40 is beyond the float range and 2^1100 beyond even the double range, so both end as
    // infinities. The ",2 " is the y value and ties the match to x.
    EXPECT_NE(x("1e40").find(" inf,2 "), std::string::npos) << x("1e40");
    EXPECT_NE(x("-(2n ** 1100n)").find(" -inf,2 "), std::string::npos);

    auto alignment = [&](std::string_view value) {
        return read(labels_from_v8, label(fmt::format("horizontal_alignment: {}", value)));
    };
    // A String object counts as a string, and an object with one key names the variant by that
    // key, whatever its value.
    EXPECT_NE(alignment("new String('Center')").find(" Center/Top "), std::string::npos);
    EXPECT_NE(alignment("{Right: 'anything'}").find(" Right/Top "), std::string::npos);

    // Upper case, no hyphens, braces and the URN prefix all read as the same id, printed in the
    // form of kId.
    for (std::string_view id :
         {"'67E55044-10B1-426F-9247-BB680E5FE0C8'", "'67e5504410b1426f9247bb680e5fe0c8'",
          "'{67e55044-10b1-426f-9247-bb680e5fe0c8}'",
          "'urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8'"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(read(labels_from_v8, label(fmt::format("id: {}", id)))
                        .starts_with(fmt::format("[{} ", kId)));
    }
}

TEST_F(AreaRecordReaders, ReadShapesLinksPropertiesAndTextLists) {
    // Left without its closing brace so that rows can append fields, which also override the
    // earlier ones.
    const std::string shape = "{id: '" + std::string(kId) +
                              "', level: 0, x: 0, y: 0, width: 1, height: 1, "
                              "shape_type: 'RoundedRectangle', border_radius: 2, stroke_width: 1";
    const Case kShapes[] = {
        {"[" + shape + "}]", "[0 - - RoundedRectangle 2 1 shown]"},
        {"[" + shape + ", stroke_color: null, background_color: '#000'}]",
         "[0 #000 - RoundedRectangle 2 1 shown]"},
        {"[" + shape + ", border_radius: undefined}]", "error: missing field `border_radius`"},
        {"[" + shape + ", shape_type: 'Circle'}]",
         "error: unknown variant `Circle`, expected `Rectangle` or `RoundedRectangle`"},
        {"[[]]", "error: missing field `id`"},
    };
    for (const Case& c : kShapes) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(read(shapes_from_v8, c.expression), c.expected);
    }
    // Only `visible` has to be present, yet null is accepted for it and reads as false.
    const Case kLinks[] = {
        {"[{name: 'n'}]", "error: missing field `visible`"},
        {"[{visible: null}]", "[- - - false]"},
        {"[{to_area_id: null, visible: true, to_area_token: 'tok'}]", "[- - tok true]"},
        {"[{to_area_id: '" + std::string(kId) + "', visible: true}]",
         "[" + std::string(kId) + " - - true]"},
        {"[[]]", "error: missing field `visible`"},
    };
    for (const Case& c : kLinks) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(read(linked_areas_from_v8, c.expression), c.expected);
    }
    const Case kProperties[] = {
        {"[{name: 'a', value: 'b'}, {name: 'c', value: 'd', is_secret: true}]",
         "[a=b; c=d secret]"},
        {"[[]]", "error: missing field `name`"},
    };
    for (const Case& c : kProperties) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(read(properties_from_v8, c.expression), c.expected);
    }
    // One bad element fails the whole list, and a hole in the array reads as undefined.
    const Case kTexts[] = {
        {"['a', new String('b')]", "[a; b]"},
        {"['a', 'b', 3]", "error: invalid type; expected: string, got: Number"},
        {"['a', , 'c']", "error: invalid type; expected: string, got: undefined"},
        {"'a'", "error: invalid type; expected: array, got: string"},
    };
    for (const Case& c : kTexts) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(read(tarvex_jsrt::convert::string_list_from_v8, c.expression), c.expected);
    }
}

} // namespace
} // namespace tarvex_engine::api_values
