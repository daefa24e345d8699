/*
 * Checks how typed C++ values are read from JSON text and from a parsed tree, and how they are
 * written back. The two refusal tests drive tables of function pointers, one instance of an error
 * helper per target type, and compare whole messages. Reading from text adds a line and column to
 * the message, while reading from a tree has no place to name. The remaining tests cover the edges
 * of integer ranges, rounding of floats, containers, and untyped values held inside typed ones.
 */
#include "json/codec.hpp"

#include "read_errors.hpp"
#include "testing/matchers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_platform::json {
namespace {

using tarvex_testing::IsOk;

// Turns a read from a tree into a string that a table can compare. A read that succeeds gives
// "<read>", so a case that wrongly passes shows up as a mismatch instead of an access to a missing
// error.
template <typename T> std::string from_value_error(const Value& value) {
    Result<T> read = from_value<T>(value);
    return read ? "<read>" : read.error().message();
}

// A wrong kind is an "invalid type", while an integer of the right kind that doesn't fit is an
// "invalid value". Both wordings are pinned in full, so a change to either shows here.
TEST(JsonCodec, WrongKindsAndRangesGiveTheirMessagesFromText) {
    struct Case {
        // A plain function pointer hides the target type, which lets a single table mix readers
        // for many types.
        std::string (*read)(std::string_view);
        std::string_view text;
        std::string_view message;
    };
    // The column is that of the last character consumed. A scalar is read before it is refused, so
    // "abc" with its quotes ends at column 5, but a list or object is refused before its bracket,
    // at column 0. A number written with a point or exponent counts as floating point even when
    // whole, so 10.0 and 5e0 are no i64, and -0 is one too because an integer would lose its sign.
    // An optional names its inner type, here i32. 1e999 fails as out of range before its kind is
    // compared with i16.
    const Case cases[] = {
        {text_error<std::uint32_t>, R"("abc")",
         R"(invalid type: string "abc", expected u32 at line 1 column 5)"},
        {text_error<std::string>, "5",
         "invalid type: integer `5`, expected a string at line 1 column 1"},
        {text_error<std::string>, "{}", "invalid type: map, expected a string at line 1 column 0"},
        {text_error<std::string>, "[1]",
         "invalid type: sequence, expected a string at line 1 column 0"},
        {text_error<std::string>, "null",
         "invalid type: null, expected a string at line 1 column 4"},
        {text_error<std::string>, "true",
         "invalid type: boolean `true`, expected a string at line 1 column 4"},
        {text_error<bool>, "1", "invalid type: integer `1`, expected a boolean at line 1 column 1"},
        {text_error<bool>, R"("true")",
         R"(invalid type: string "true", expected a boolean at line 1 column 6)"},
        {text_error<std::uint32_t>, "1.5",
         "invalid type: floating point `1.5`, expected u32 at line 1 column 3"},
        {text_error<std::int64_t>, "10.0",
         "invalid type: floating point `10.0`, expected i64 at line 1 column 4"},
        {text_error<std::int64_t>, "5e0",
         "invalid type: floating point `5.0`, expected i64 at line 1 column 3"},
        {text_error<std::int64_t>, "-0",
         "invalid type: floating point `-0.0`, expected i64 at line 1 column 2"},
        {text_error<std::uint32_t>, "-1",
         "invalid value: integer `-1`, expected u32 at line 1 column 2"},
        {text_error<std::uint32_t>, "4294967296",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
        {text_error<std::int32_t>, "2147483648",
         "invalid value: integer `2147483648`, expected i32 at line 1 column 10"},
        {text_error<std::int32_t>, "-2147483649",
         "invalid value: integer `-2147483649`, expected i32 at line 1 column 11"},
        {text_error<std::int64_t>, "9223372036854775808",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19"},
        {text_error<std::uint8_t>, "256",
         "invalid value: integer `256`, expected u8 at line 1 column 3"},
        {text_error<std::int16_t>, "1e999", "number out of range at line 1 column 5"},
        {text_error<float>, "1e39", "number out of range at line 1 column 4"},
        {text_error<float>, R"("1")",
         R"(invalid type: string "1", expected f32 at line 1 column 3)"},
        {text_error<double>, "[]", "invalid type: sequence, expected f64 at line 1 column 0"},
        {text_error<std::vector<int>>, "{}",
         "invalid type: map, expected a sequence at line 1 column 0"},
        {text_error<std::vector<int>>, "[1,\"2\"]",
         R"(invalid type: string "2", expected i32 at line 1 column 6)"},
        {text_error<std::map<std::string, int>>, "[]",
         "invalid type: sequence, expected a map at line 1 column 0"},
        {text_error<std::optional<int>>, R"("x")",
         R"(invalid type: string "x", expected i32 at line 1 column 3)"},
        {text_error<int>, "1 2", "trailing characters at line 1 column 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.read(c.text), c.message);
    }
}

// The wording has to match the text route, so callers see the same fault described alike whichever
// way the data came in.
TEST(JsonCodec, WrongKindsAndRangesGiveTheSameMessagesWithoutPlaceFromATree) {
    struct Case {
        std::string (*read)(const Value&);
        Value value;
        std::string_view message;
    };
    // A tree keeps the kind a number was made with, so Value(10.0) is still refused as an i64. A
    // default Value is null.
    const Case cases[] = {
        {from_value_error<std::uint32_t>, Value("abc"),
         R"(invalid type: string "abc", expected u32)"},
        {from_value_error<std::uint32_t>, Value(-1), "invalid value: integer `-1`, expected u32"},
        {from_value_error<std::int64_t>, Value(10.0),
         "invalid type: floating point `10.0`, expected i64"},
        {from_value_error<std::string>, Value(), "invalid type: null, expected a string"},
        {from_value_error<bool>, Value(Array{}), "invalid type: sequence, expected a boolean"},
        {from_value_error<std::vector<int>>, Value(Object{}),
         "invalid type: map, expected a sequence"},
        {from_value_error<double>, Value(false), "invalid type: boolean `false`, expected f64"},
    };
    for (const Case& c : cases) {
        // These cases hold no source text, so the expected message labels a failure instead.
        SCOPED_TRACE(c.message);
        EXPECT_EQ(c.read(c.value), c.message);
    }
}

// The largest and smallest values must read exactly. Their neighbours one step outside, such as
// 2147483648 for i32, are in the refusal table above.
TEST(JsonCodec, IntegersReadAtTheEdgesOfTheirRange) {
    EXPECT_EQ(from_text<std::int32_t>("2147483647").value(), 2147483647);
    EXPECT_EQ(from_text<std::int32_t>("-2147483648").value(), INT32_MIN);
    EXPECT_EQ(from_text<std::int64_t>("9223372036854775807").value(), INT64_MAX);
    EXPECT_EQ(from_text<std::int64_t>("-1").value(), -1);
    EXPECT_EQ(from_text<std::uint64_t>("18446744073709551615").value(), UINT64_MAX);
    EXPECT_EQ(from_text<std::uint8_t>("255").value(), 255);
    // The value is stored as unsigned but fits an i64, so its size decides and not the signedness
    // it was stored with.
    EXPECT_EQ(from_value<std::int64_t>(Value(std::uint64_t{INT64_MAX})).value(), INT64_MAX);
}

TEST(JsonCodec, FloatsReadFromAnyNumber) {
    EXPECT_EQ(from_text<float>("3").value(), 3.0f);
    // 16777217 is 2^24 + 1, halfway between two neighbouring floats, and the tie goes to the even
    // one, 16777216.
    EXPECT_EQ(from_text<float>("16777217").value(), 16777216.0f);
    EXPECT_EQ(from_text<float>("0.1").value(), 0.1f);
    EXPECT_EQ(from_text<double>("-7").value(), -7.0);
    EXPECT_EQ(from_text<double>("0.1").value(), 0.1);
    // A tree holds 64-bit numbers; narrowing one out of range gives infinity, not an error.
    EXPECT_EQ(from_value<float>(Value(1e39)).value(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(from_value<float>(Value(-1e39)).value(), -std::numeric_limits<float>::infinity());
    // 3.4028235e38 is slightly above the largest float, but by less than half a step, so it rounds
    // down to that float and not up to infinity.
    EXPECT_EQ(from_value<float>(Value(3.4028235e38)).value(), std::numeric_limits<float>::max());
    EXPECT_EQ(from_value<float>(Value(2)).value(), 2.0f);
}

TEST(JsonCodec, ContainersReadAndWriteTheirElements) {
    using Names = std::map<std::string, std::vector<std::optional<int>>>;
    // The second "b" replaces the whole list, so [1, null] becomes [3] with nothing appended.
    // Reading into a map allows the repeat, whereas parse refuses it as a duplicate key.
    Result<Names> names = from_text<Names>(R"({"b": [1, null], "a": [], "b": [3]})");
    ASSERT_THAT(names, IsOk());
    // A name repeated in a map keeps its last value.
    EXPECT_EQ(*names, (Names{{"a", {}}, {"b", {3}}}));
    // An empty optional inside a list is written as null, so the list keeps its length and the
    // positions of its elements.
    EXPECT_EQ(to_text(Names{{"x", {1, std::nullopt}}}, {.layout = Layout::Compact}).value(),
              R"({"x":[1,null]})");
    EXPECT_EQ(from_value<Names>(parse(R"({"k":[null,2]})").value()).value(),
              (Names{{"k", {std::nullopt, 2}}}));
}

TEST(JsonCodec, ValuesEmbeddedInTypedDataKeepTheirShape) {
    using Settings = std::map<std::string, Value>;
    // The inner object has "b" before "a" on purpose: the output must keep that order, which a
    // sorted map would lose. The numbers must also stay as they were, 1 as an integer and 2.5 as a
    // float.
    Result<Settings> settings = from_text<Settings>(R"({"any": {"b": [1, 2.5], "a": null}})");
    ASSERT_THAT(settings, IsOk());
    EXPECT_EQ(to_text(*settings, {.layout = Layout::Compact}).value(),
              R"({"any":{"b":[1,2.5],"a":null}})");
    EXPECT_EQ(to_value(*settings).value(), parse(R"({"any":{"b":[1,2.5],"a":null}})").value());
}

} // namespace
} // namespace tarvex_platform::json
