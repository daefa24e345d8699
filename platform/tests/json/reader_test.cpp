/*
 * Exercises the JSON reader both through parse, which builds a whole tree, and by hand, token by
 * token. A shared table of malformed texts runs through parsing and through skipping, which must
 * agree on faults of syntax. The other tests cover number kinds and rounding, string escapes and
 * UTF-8, the limit on nesting, and errors for a value of the wrong type. A reader used by hand is
 * a cursor over the text: its calls must follow the order of the tokens, and finish checks that
 * nothing but whitespace is left.
 */
#include "json/reader.hpp"

#include "json/value.hpp"
#include "testing/matchers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

namespace tarvex_platform::json {
namespace {

using tarvex_testing::IsOk;

// Gives "<parsed>" on success, so a malformed text that gets through fails the comparison with its
// expected message.
std::string parse_error(std::string_view text) {
    Result<Value> value = parse(text);
    return value ? "<parsed>" : value.error().message();
}

// A depth of 3 gives "[[[]]]", so the innermost list is empty and the depth equals the number of
// opening brackets.
std::string nested_arrays(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

// Two tests share these cases, so a new row must hold for skipping as well as for parsing, unless
// its message starts with one of the two prefixes that the skipping test excepts.
struct MalformedCase {
    std::string_view text;
    std::string_view message;
};
constexpr MalformedCase kMalformedCases[] = {
    {"", "EOF while parsing a value at line 1 column 0"},
    {"   ", "EOF while parsing a value at line 1 column 3"},
    {"[", "EOF while parsing a list at line 1 column 1"},
    {"[1", "EOF while parsing a list at line 1 column 2"},
    {"[1,", "EOF while parsing a value at line 1 column 3"},
    {R"({"a")", "EOF while parsing an object at line 1 column 4"},
    {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
    {R"("abc)", "EOF while parsing a string at line 1 column 4"},
    {R"("\)", "EOF while parsing a string at line 1 column 2"},
    {"[1,]", "trailing comma at line 1 column 4"},
    {"[1,2,]", "trailing comma at line 1 column 6"},
    {R"({"a":1,})", "trailing comma at line 1 column 8"},
    {"[1,\n]", "trailing comma at line 2 column 1"},
    {"[1 2]", "expected `,` or `]` at line 1 column 4"},
    {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
    {R"({"a" 1})", "expected `:` at line 1 column 6"},
    {"{1:2}", "key must be a string at line 1 column 2"},
    {R"({"a":})", "expected value at line 1 column 6"},
    {"+1", "expected value at line 1 column 1"},
    {".5", "expected value at line 1 column 1"},
    {"// note\n1", "expected value at line 1 column 1"},
    {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
    {"tru", "EOF while parsing a value at line 1 column 3"},
    {"trux", "expected ident at line 1 column 4"},
    {"nul", "EOF while parsing a value at line 1 column 3"},
    {"NaN", "expected value at line 1 column 1"},
    {"01", "invalid number at line 1 column 2"},
    {"-", "EOF while parsing a value at line 1 column 1"},
    {"-a", "invalid number at line 1 column 2"},
    {"[-]", "invalid number at line 1 column 3"},
    {"1.", "EOF while parsing a value at line 1 column 2"},
    {"1.e5", "invalid number at line 1 column 3"},
    {"1e", "EOF while parsing a value at line 1 column 2"},
    {"1e+x", "invalid number at line 1 column 4"},
    {"1e400", "number out of range at line 1 column 5"},
    {"-1e400", "number out of range at line 1 column 6"},
    {"[1] x", "trailing characters at line 1 column 5"},
    {"{} {}", "trailing characters at line 1 column 4"},
    {"1 2", "trailing characters at line 1 column 3"},
    {R"("a\x")", "invalid escape at line 1 column 4"},
    {R"("\u12G4")", "invalid escape at line 1 column 6"},
    {R"("\u12")", "EOF while parsing a string at line 1 column 6"},
    {R"("\uDC00")", "lone leading surrogate in hex escape at line 1 column 7"},
    {R"("\uD800")", "unexpected end of hex escape at line 1 column 8"},
    {R"("\uD800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
    {"\"a\tb\"",
     "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
    {"\"a\nb\"",
     "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
    {"\"\xC0\x80\"", "invalid unicode code point at line 1 column 2"},
    {"\"\xFF\"", "invalid unicode code point at line 1 column 2"},
    {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 3"},
    {"\"\xF4\x90\x80\x80\"", "invalid unicode code point at line 1 column 3"},
    {"\"\xE0\x80\xAF\"", "invalid unicode code point at line 1 column 3"},
    {"\"\xE2\x82\"", "invalid unicode code point at line 1 column 4"},
    {"\"\xE2\x82", "EOF while parsing a string at line 1 column 3"},
    {"{\n  \"a\": 1,\n  \"b\" 2\n}", "expected `:` at line 3 column 7"},
    {R"({"a":1,"a":2})", "duplicate key `a` at line 1 column 10"},
};

TEST(JsonReader, RefusesMalformedTextNamingTheFaultAndItsPlace) {
    for (const MalformedCase& c : kMalformedCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_error(c.text), c.message);
    }
}

// Skipping checks the same syntax with the same messages; the range of numbers and repeated
// keys matter only to what is read.
TEST(JsonReader, SkippingRefusesMalformedTextAsReadingDoes) {
    for (const MalformedCase& c : kMalformedCases) {
        SCOPED_TRACE(c.text);
        Reader reader(c.text);
        Result<void> skipped = reader.skip_value();
        // Skipping ends with the first value, so text after it, as in "[1] x", is noticed by
        // finish.
        if (skipped) skipped = reader.finish();
        // The message also carries the place, so its beginning is enough to recognise these two
        // faults.
        if (c.message.starts_with("number out of range") ||
            c.message.starts_with("duplicate key")) {
            EXPECT_THAT(skipped, IsOk());
        } else {
            ASSERT_FALSE(skipped);
            EXPECT_EQ(skipped.error().message(), c.message);
        }
    }
}

// The kind follows from the spelling and the size. Integers without a sign are Unsigned up to 2^64
// - 1, negative ones are Signed down to -2^63, and anything beyond falls back to Float. A fraction
// or exponent makes a Float even when the value is whole, and so does -0, whose sign an integer
// can't hold.
TEST(JsonReader, NumbersKeepTheirCategory) {
    struct Case {
        std::string_view text;
        NumberKind kind;
        double value;
    };
    // A number too small for a double becomes zero and keeps its sign, as with -1e-400, whereas
    // one too large, such as 1e400, is an error in the table of malformed texts.
    const Case cases[] = {
        {"0", NumberKind::Unsigned, 0},
        {"42", NumberKind::Unsigned, 42},
        {"18446744073709551615", NumberKind::Unsigned, 18446744073709551615.0},
        {"-5", NumberKind::Signed, -5},
        {"-9223372036854775808", NumberKind::Signed, -9223372036854775808.0},
        {"-0", NumberKind::Float, -0.0},
        {"0.0", NumberKind::Float, 0},
        {"1.0", NumberKind::Float, 1},
        {"1e2", NumberKind::Float, 100},
        {"1E-2", NumberKind::Float, 0.01},
        {"2.5e+3", NumberKind::Float, 2500},
        {"18446744073709551616", NumberKind::Float, 18446744073709551616.0},
        {"-9223372036854775809", NumberKind::Float, -9223372036854775809.0},
        {"1e-400", NumberKind::Float, 0},
        {"-1e-400", NumberKind::Float, -0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Reader reader(c.text);
        Result<Number> number = reader.read_number();
        ASSERT_THAT(number, IsOk());
        EXPECT_EQ(number->kind, c.kind);
        EXPECT_EQ(number->text, c.text);
        const std::optional<double> value = number_to_double(*number);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, c.value);
        // Zero and negative zero compare equal, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(*value), std::signbit(c.value));
    }
    // As doubles, 2^64 - 1 and 2^64 are the same number, so the comparison above can't prove the
    // limits exact. Here the integer fields are compared instead.
    Reader reader("[18446744073709551615, -9223372036854775808]");
    ASSERT_THAT(reader.begin_array(), IsOk());
    ASSERT_TRUE(reader.next_element().value());
    EXPECT_EQ(reader.read_number()->unsigned_value, 18446744073709551615ULL);
    ASSERT_TRUE(reader.next_element().value());
    EXPECT_EQ(reader.read_number()->signed_value, INT64_MIN);
}

TEST(JsonReader, FloatTextRoundsOnceToThirtyTwoBits) {
    struct Case {
        std::string_view text;
        std::optional<float> value;
    };
    // The largest float is about 3.40282347e38. 3.4028235e38 is less than half a step above it and
    // rounds down, but 3.4028236e38 is more than half a step above and has no float value. This
    // differs from narrowing a number already in a tree, which gives infinity. Too small a number,
    // such as 1e-50, becomes zero.
    const Case cases[] = {
        {"0.1", 0.1f},
        {"16777217", 16777216.0f},
        {"3", 3.0f},
        {"3.4028235e38", 3.4028235e38f},
        {"3.4028236e38", std::nullopt},
        {"1e39", std::nullopt},
        {"1e-50", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Reader reader(c.text);
        EXPECT_EQ(number_to_float(reader.read_number().value()), c.value);
    }
}

TEST(JsonReader, StringsResolveEveryEscapeAndKeepValidUtf8) {
    struct Case {
        std::string_view text;
        std::string_view value;
    };
    const Case cases[] = {
        {R"("plain")", "plain"},
        {R"("")", ""},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("caf\u00e9 \u20AC")", "caf\xC3\xA9 \xE2\x82\xAC"},
        {R"("\ud83d\ude00!")", "\xF0\x9F\x98\x80!"},
        {R"("a\u0000b")", std::string_view("a\0b", 3)},
        {"\"caf\xC3\xA9 \xF0\x9F\x98\x80 \xEF\xBF\xBF\"",
         "caf\xC3\xA9 \xF0\x9F\x98\x80 \xEF\xBF\xBF"},
        {"\"a long run of plain ascii text past one machine word\"",
         "a long run of plain ascii text past one machine word"},
        {"\"\x7F\"", "\x7F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Reader reader(c.text);
        Result<std::string_view> text = reader.read_string();
        ASSERT_THAT(text, IsOk());
        EXPECT_EQ(*text, c.value);
        EXPECT_THAT(reader.finish(), IsOk());
    }
}

TEST(JsonReader, NestingBudgetAllowsOneHundredTwentySevenLevels) {
    EXPECT_EQ(parse_error(nested_arrays(127)), "<parsed>");
    // The column is that of the bracket that would open level 128, so the reader refuses on the
    // way in, before it looks at anything deeper.
    EXPECT_EQ(parse_error(nested_arrays(128)), "recursion limit exceeded at line 1 column 128");
    std::string objects;
    // Objects draw on the same budget as lists, with the number 1 at the centre of 127 of them.
    for (int level = 0; level < 127; ++level)
        objects += R"({"a":)";
    objects += "1";
    objects += std::string(127, '}');
    EXPECT_EQ(parse_error(objects), "<parsed>");
    // Closing a level gives it back: many shallow siblings never reach the budget.
    std::string siblings = "[";
    // This opens 50,000 lists in all but is at most 101 deep, counting the outer one. The loop
    // leaves a comma at the end, so a last element must follow to avoid a trailing comma.
    for (int i = 0; i < 500; ++i)
        siblings += nested_arrays(100) + ",";
    siblings += "1]";
    EXPECT_EQ(parse_error(siblings), "<parsed>");
}

TEST(JsonReader, SkippedValuesAreCheckedButNotCountedAgainstTheBudget) {
    // A thousand levels is far past what parse accepts, so skipping them shows that the limit
    // doesn't apply there.
    const std::string deep = nested_arrays(1000);
    const std::string text = R"({"ignored": )" + deep + R"(, "kept": [1, {"x": "y"}]})";
    Reader reader(text);
    ASSERT_THAT(reader.begin_object(), IsOk());
    EXPECT_EQ(reader.next_key().value(), "ignored");
    ASSERT_THAT(reader.skip_value(), IsOk());
    EXPECT_EQ(reader.next_key().value(), "kept");
    ASSERT_THAT(reader.skip_value(), IsOk());
    // An empty key means the closing brace has been consumed, which is why finish can follow at
    // once.
    EXPECT_EQ(reader.next_key().value(), std::nullopt);
    EXPECT_THAT(reader.finish(), IsOk());

    // The fault lies two containers down inside the skipped value, and the column still points at
    // the bracket right after the stray comma.
    Reader broken(R"([{"a": [1, 2,]}])");
    Result<void> skipped = broken.skip_value();
    ASSERT_FALSE(skipped);
    EXPECT_EQ(skipped.error().message(), "trailing comma at line 1 column 14");
}

TEST(JsonReader, WalksADocumentTokenByToken) {
    Reader reader(R"( {"name": "Hall", "exits": [1, -2, 3.5], "dark": false, "note": null} )");
    ASSERT_THAT(reader.begin_object(), IsOk());
    EXPECT_EQ(reader.next_key().value(), "name");
    // Looking at the kind of the next value consumes nothing, so the string can still be read
    // afterwards.
    EXPECT_EQ(reader.peek().value(), ValueKind::String);
    EXPECT_EQ(reader.read_string().value(), "Hall");
    EXPECT_EQ(reader.next_key().value(), "exits");
    ASSERT_THAT(reader.begin_array(), IsOk());
    std::vector<NumberKind> kinds;
    // The call that returns false also takes the closing bracket, which leaves the reader ready
    // for the next key of the outer object.
    while (reader.next_element().value())
        kinds.push_back(reader.read_number()->kind);
    EXPECT_EQ(kinds, (std::vector{NumberKind::Unsigned, NumberKind::Signed, NumberKind::Float}));
    EXPECT_EQ(reader.next_key().value(), "dark");
    EXPECT_EQ(reader.read_bool().value(), false);
    EXPECT_EQ(reader.next_key().value(), "note");
    EXPECT_THAT(reader.read_null(), IsOk());
    EXPECT_EQ(reader.next_key().value(), std::nullopt);
    EXPECT_THAT(reader.finish(), IsOk());
}

TEST(JsonReader, InvalidTypeShowsTheValueFoundAndStopsAfterIt) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    // A scalar is consumed first, so the column is its end: 8 for the string with its escapes. A
    // list or object stays unread, so " {}" gives column 1, the space before the brace. Numbers
    // are shown by value and not by spelling, so 2.50 appears as 2.5. If the value itself is
    // malformed, as "tx" is, the syntax error takes the place of the type error.
    const Case cases[] = {
        {R"("a\"b\n")", R"(invalid type: string "a\"b\n", expected u32 at line 1 column 8)"},
        {"true", "invalid type: boolean `true`, expected u32 at line 1 column 4"},
        {"null", "invalid type: null, expected u32 at line 1 column 4"},
        {"-3", "invalid type: integer `-3`, expected u32 at line 1 column 2"},
        {"2.50", "invalid type: floating point `2.5`, expected u32 at line 1 column 4"},
        {"[1]", "invalid type: sequence, expected u32 at line 1 column 0"},
        {" {}", "invalid type: map, expected u32 at line 1 column 1"},
        {"tx", "expected ident at line 1 column 2"},
        {"?", "expected value at line 1 column 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Reader reader(c.text);
        EXPECT_EQ(reader.invalid_type("u32").message(), c.message);
    }
}

} // namespace
} // namespace tarvex_platform::json
