#include "map/map_json.hpp"

#include "map/map_enums.hpp"
#include "testing/matchers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_cloud::map {
namespace {

using tarvex_testing::IsOk;

// One field of every scalar kind the map records use.
struct Sample {
    Uuid id;
    std::int32_t count = 0;
    float weight = 0;
    std::string text;
    std::optional<UtcTime> at;
    std::vector<std::int32_t> list;
    Direction direction = Direction::North;
    std::optional<Direction> back;

    friend bool operator==(const Sample&, const Sample&) = default;
};
constexpr auto json_fields(json::Tag<Sample>) {
    return json::record("Sample", map_field("id", &Sample::id), map_field("count", &Sample::count),
                        map_field("weight", &Sample::weight), map_field("text", &Sample::text),
                        map_field("at", &Sample::at).or_default().omit_none(),
                        map_field("list", &Sample::list).or_default(),
                        map_field("direction", &Sample::direction).or_default(),
                        map_field("back", &Sample::back).or_default());
}

constexpr std::string_view kIdText = "67e55044-10b1-426f-9247-bb680e5fe0c8";

// A sample object with `members` after the required ones.
std::string sample_with(std::string_view members) {
    std::string text = R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","count":1,"weight":1,)";
    text += R"("text":"")";
    if (!members.empty()) text += ",";
    text += members;
    text += "}";
    return text;
}

std::string text_error(std::string_view text) {
    auto read = map_from_text<Sample>(text);
    return read ? "read" : read.error().message();
}

std::string value_error(std::string_view text) {
    auto value = parse_answer(text);
    if (!value) return "unparsed: " + value.error().message();
    auto read = map_from_value<Sample>(*value);
    return read ? "read" : read.error().message();
}

template <typename E> std::string enum_text_error(std::string_view text) {
    auto read = map_from_text<E>(text);
    return read ? std::string(json::variant_name(*read)) : read.error().message();
}

template <typename E> std::string enum_value_error(std::string_view text) {
    auto value = parse_answer(text);
    if (!value) return "unparsed: " + value.error().message();
    auto read = map_from_value<E>(*value);
    return read ? std::string(json::variant_name(*read)) : read.error().message();
}

TEST(MapEnumerations, ReadByExactNameAsStringOrSingleMemberObject) {
    constexpr std::string_view kDirections =
        "expected one of `North`, `East`, `South`, `West`, `Up`, `Down`, `Northeast`, "
        "`Northwest`, `Southeast`, `Southwest`, `In`, `Out`, `Special`, `Other`";
    struct Case {
        std::string_view text;
        std::string from_text;
        std::string from_value;
    };
    const Case cases[] = {
        {R"("North")", "North", "North"},
        {R"({"North":null})", "North", "North"},
        {" { \"North\" : null } ", "North", "North"},
        {R"("north")",
         "unknown variant `north`, " + std::string(kDirections) + " at line 1 column 7",
         "unknown variant `north`, " + std::string(kDirections)},
        {R"("N")", "unknown variant `N`, " + std::string(kDirections) + " at line 1 column 3",
         "unknown variant `N`, " + std::string(kDirections)},
        {R"(" North")",
         "unknown variant ` North`, " + std::string(kDirections) + " at line 1 column 8",
         "unknown variant ` North`, " + std::string(kDirections)},
        {R"({"North":null,"South":null})", "trailing characters at line 1 column 15",
         "invalid value: map, expected map with a single key"},
        {R"({"North":0})", "invalid type: integer `0`, expected unit at line 1 column 10",
         "invalid type: integer `0`, expected unit"},
        {R"({"North":"x"})", "invalid type: string \"x\", expected unit at line 1 column 12",
         "invalid type: string \"x\", expected unit"},
        {"{}", "expected value at line 1 column 2",
         "invalid value: map, expected map with a single key"},
        {"6", "expected value at line 1 column 1",
         "invalid type: integer `6`, expected string or map"},
        {"null", "expected value at line 1 column 1", "invalid type: null, expected string or map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(enum_text_error<Direction>(c.text), c.from_text);
        EXPECT_EQ(enum_value_error<Direction>(c.text), c.from_value);
    }
    EXPECT_EQ(enum_value_error<ShapeType>(R"("Circle")"),
              "unknown variant `Circle`, expected `Rectangle` or `RoundedRectangle`");
}

TEST(MapEnumerations, DisplayAndWriteTheirVariantNames) {
    EXPECT_EQ(json::variant_name(static_cast<Direction>(6)), "Northeast");
    EXPECT_EQ(json::variant_name(static_cast<ExitStyle>(3)), "Meandering");
    EXPECT_EQ(json::variant_name(static_cast<LabelHorizontalAlign>(1)), "Center");
    EXPECT_EQ(json::variant_name(static_cast<LabelVerticalAlign>(1)), "Center");
    EXPECT_EQ(map_to_text(Direction::Northeast, MapTextForm::Compact), R"("Northeast")");
    EXPECT_EQ(map_to_text(ShapeType::RoundedRectangle, MapTextForm::Pretty),
              R"("RoundedRectangle")");
}

TEST(MapScalars, UuidsReadInFourFormsAndWriteLowerCaseHyphenated) {
    constexpr std::string_view kForms[] = {
        "67E55044-10B1-426F-9247-BB680E5FE0C8",
        "{67e55044-10b1-426f-9247-bb680e5fe0c8}",
        "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8",
        "67e5504410b1426f9247bb680e5fe0c8",
    };
    for (std::string_view form : kForms) {
        SCOPED_TRACE(form);
        const std::string quoted = "\"" + std::string(form) + "\"";
        auto from_text_form = map_from_text<Uuid>(quoted);
        ASSERT_THAT(from_text_form, IsOk());
        EXPECT_EQ(map_to_text(*from_text_form, MapTextForm::Compact),
                  "\"" + std::string(kIdText) + "\"");
        auto from_value_form = map_from_value<Uuid>(json::Value(form));
        ASSERT_THAT(from_value_form, IsOk());
        EXPECT_EQ(*from_value_form, *from_text_form);
    }
    constexpr std::string_view kBad[] = {
        "67e55044-10b1-426f-9247-bb680e5fe0c",  // 35 characters
        "67e550441-0b1-426f-9247-bb680e5fe0c8", // a hyphen at position 9
    };
    for (std::string_view bad : kBad) {
        SCOPED_TRACE(bad);
        auto read = map_from_value<Uuid>(json::Value(bad));
        ASSERT_FALSE(read);
        EXPECT_TRUE(read.error().message().starts_with("UUID parsing failed: "))
            << read.error().message();
        EXPECT_GT(read.error().message().size(), std::string_view("UUID parsing failed: ").size());
    }
    // Any one character of the hyphenated form changed: the same id or error as the platform's
    // parser gives.
    for (std::size_t at = 0; at < kIdText.size(); ++at) {
        for (const char c : {'0', 'F', 'a', 'g', '-', '{', ' '}) {
            std::string changed(kIdText);
            changed[at] = c;
            SCOPED_TRACE(changed);
            const auto expected = tarvex_platform::uuid::parse_uuid(changed);
            const auto read = map_from_value<Uuid>(json::Value(changed));
            ASSERT_EQ(read.has_value(), expected.has_value());
            if (expected) {
                EXPECT_EQ(*read, *expected);
            } else {
                EXPECT_EQ(read.error().message(),
                          "UUID parsing failed: " + expected.error().message());
            }
        }
    }
    EXPECT_EQ(value_error(R"({"id":5,"count":1,"weight":1,"text":""})"),
              "invalid type: integer `5`, expected a UUID string");
    EXPECT_EQ(text_error(R"({"id":5,"count":1,"weight":1,"text":""})"),
              "invalid type: integer `5`, expected a UUID string at line 1 column 7");
}

TEST(MapScalars, IntegerFieldsTakeWholeNumbersInRangeOnly) {
    struct Case {
        std::string_view count;
        std::string message; // from a parsed value; text adds the position
    };
    const Case cases[] = {
        {"2147483647", "read"},
        {"-2147483648", "read"},
        {"2147483648", "invalid value: integer `2147483648`, expected i32"},
        {"-2147483649", "invalid value: integer `-2147483649`, expected i32"},
        {"5.0", "invalid type: floating point `5.0`, expected i32"},
        {"5e0", "invalid type: floating point `5.0`, expected i32"},
        {R"("5")", "invalid type: string \"5\", expected i32"},
        {"null", "invalid type: null, expected i32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::string text = R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","count":)";
        text += c.count;
        text += R"(,"weight":1,"text":""})";
        EXPECT_EQ(value_error(text), c.message);
        EXPECT_TRUE(text_error(text).starts_with(c.message)) << text_error(text);
    }
}

TEST(MapScalars, FloatsReadAsThirtyTwoBitsAndWriteTheirShortestText) {
    struct Case {
        std::string_view given;
        std::string_view written;
    };
    constexpr Case kCases[] = {
        {"3", "3.0"},
        {"0", "0.0"},
        {"-0.0", "-0.0"},
        {"0.1", "0.1"},
        {"16777217", "16777216.0"},
        {"1e13", "1e13"},
        {"9999999000000", "9999999000000.0"},
        {"1e-7", "1e-7"},
        {"0.000001", "0.000001"},
        {"3.4028235e38", "3.4028235e38"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.given);
        auto from_text_form = map_from_text<float>(c.given);
        ASSERT_THAT(from_text_form, IsOk());
        EXPECT_EQ(map_to_text(*from_text_form, MapTextForm::Compact), c.written);
        auto parsed = parse_answer(c.given);
        ASSERT_THAT(parsed, IsOk());
        auto from_value_form = map_from_value<float>(*parsed);
        ASSERT_THAT(from_value_form, IsOk());
        EXPECT_EQ(map_to_text(*from_value_form, MapTextForm::Compact), c.written);
    }
}

TEST(MapScalars, NoInfinityEntersThroughEitherReader) {
    EXPECT_EQ(text_error(sample_with("").replace(sample_with("").find("\"weight\":1"), 10,
                                                 "\"weight\":1e39")),
              "number out of range at line 1 column 68");
    EXPECT_EQ(value_error(R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","count":1,)"
                          R"("weight":1e39,"text":""})"),
              "invalid value: floating point `1e39`, expected f32");
    EXPECT_EQ(value_error(R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","count":1,)"
                          R"("weight":-400000000000000000000000000000000000000,"text":""})"),
              "invalid value: floating point `-4e38`, expected f32");

    // A float that is not finite has no JSON form: it is written null, which does not read.
    Sample sample;
    sample.weight = std::numeric_limits<float>::infinity();
    const std::string written = map_to_text(sample, MapTextForm::Compact);
    EXPECT_NE(written.find(R"("weight":null)"), std::string::npos) << written;
    auto read_back = map_from_text<Sample>(written);
    ASSERT_FALSE(read_back);
    EXPECT_TRUE(read_back.error().message().starts_with("invalid type: null, expected f32"))
        << read_back.error().message();
}

TEST(MapScalars, TimestampsReadAnyOffsetAndWriteUtcWithTheShortestFraction) {
    using namespace std::chrono;
    const UtcTime noon = sys_days{2024y / 5 / 1} + 12h;
    struct Case {
        UtcTime time;
        std::string_view written;
    };
    const Case written_cases[] = {
        {noon, R"("2024-05-01T12:00:00Z")"},
        {noon + 500ms, R"("2024-05-01T12:00:00.500Z")"},
        {noon + 1us, R"("2024-05-01T12:00:00.000001Z")"},
        {noon + 1ns, R"("2024-05-01T12:00:00.000000001Z")"},
    };
    for (const Case& c : written_cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(map_to_text(c.time, MapTextForm::Compact), c.written);
        auto back = map_from_text<UtcTime>(c.written);
        ASSERT_THAT(back, IsOk());
        EXPECT_EQ(*back, c.time);
    }
    struct Reading {
        std::string_view text;
        UtcTime time;
    };
    const Reading read_cases[] = {
        {R"("2024-05-01T14:00:00+02:00")", noon},
        {R"("2024-05-01t12:00:00z")", noon},
        {R"("2024-05-01 12:00:00UTC")", noon},
        {R"("2024-05-01T11:30:00-00:30")", noon},
        {"\"2024-05-01T12:00:00.5Z \\t\"", noon + 500ms},
        // A leap second is taken as the first second of the next minute.
        {R"("2016-12-31T23:59:60Z")", sys_days{2017y / 1 / 1}},
    };
    for (const Reading& c : read_cases) {
        SCOPED_TRACE(c.text);
        auto read = map_from_text<UtcTime>(c.text);
        ASSERT_THAT(read, IsOk());
        EXPECT_EQ(*read, c.time);
    }
    EXPECT_FALSE(map_from_text<UtcTime>(R"("2024-05-01T12:00:00")"));
    EXPECT_FALSE(map_from_text<UtcTime>(R"("2024-05-01T12:00:00Z x")"));
    EXPECT_EQ(value_error(sample_with(R"("at":1)")),
              "invalid type: integer `1`, expected an RFC 3339 formatted date and time string");
}

TEST(MapRecords, FollowTheSharedReadingRules) {
    struct Case {
        std::string name;
        std::string text;
        std::string from_text;
        std::string from_value;
    };
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    const Case cases[] = {
        {"unknown member holding nested arrays", sample_with(R"("extra":)" + deep), "read", "read"},
        {"repeated member", sample_with(R"("id":"67e55044-10b1-426f-9247-bb680e5fe0c8")"),
         "duplicate field `id` at line 1 column 80", "read"},
        {"missing member", R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","count":1})",
         "missing field `weight` at line 1 column 55", "missing field `weight`"},
        {"null for a text",
         R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","count":1,"weight":1,"text":null})",
         "invalid type: null, expected a string at line 1 column 77",
         "invalid type: null, expected a string"},
        {"null for an optional", sample_with(R"("back":null)"), "read", "read"},
        {"a list that is not an array", sample_with(R"("list":null)"),
         "invalid type: null, expected a sequence at line 1 column 87",
         "invalid type: null, expected a sequence"},
        {"a string for a record", R"("x")",
         "invalid type: string \"x\", expected struct Sample "
         "at line 1 column 3",
         "invalid type: string \"x\", expected struct Sample"},
        {"an array form that ends early", R"(["67e55044-10b1-426f-9247-bb680e5fe0c8",1])",
         "invalid length 2, expected struct Sample with 8 elements at line 1 column 42",
         "invalid length 2, expected struct Sample with 8 elements"},
        {"an array form that runs long",
         R"(["67e55044-10b1-426f-9247-bb680e5fe0c8",1,1,"",null,[],"Up",null,0])",
         "trailing characters at line 1 column 66",
         "invalid length 9, expected fewer elements in array"},
        {"text after the document", sample_with("") + " \n\t\r", "read", "read"},
        {"a character after the document", sample_with("") + " x",
         "trailing characters at line 1 column 78",
         "unparsed: trailing characters at line 1 "
         "column 78"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text_error(c.text), c.from_text);
        EXPECT_EQ(value_error(c.text), c.from_value);
    }
}

TEST(MapRecords, NestingStopsAtTheHundredAndTwentyEighthLevel) {
    const auto nested = [](int levels) {
        return std::string(static_cast<std::size_t>(levels), '[') +
               std::string(static_cast<std::size_t>(levels), ']');
    };
    EXPECT_THAT(map_from_text<json::Value>(nested(127)), IsOk());
    auto too_deep = map_from_text<json::Value>(nested(128));
    ASSERT_FALSE(too_deep);
    EXPECT_TRUE(too_deep.error().message().starts_with("recursion limit exceeded"));
    EXPECT_FALSE(parse_answer(nested(128)));
}

TEST(MapRecords, TextsEscapeOnlyQuotesBackslashesAndControlCharacters) {
    Sample sample;
    sample.text = "\x01\t\x7f\xc3\xa9\"\\/";
    const std::string written = map_to_text(sample, MapTextForm::Compact);
    EXPECT_NE(written.find(R"("text":"\u0001\t)"
                           "\x7f\xc3\xa9"
                           R"(\"\\/")"),
              std::string::npos)
        << written;
    auto back = map_from_text<Sample>(written);
    ASSERT_THAT(back, IsOk());
    EXPECT_EQ(back->text, sample.text);
}

TEST(MapRecords, PrettyFormIndentsTwoSpacesAndEndsAtTheLastBrace) {
    auto sample = map_from_text<Sample>(sample_with(R"("at":"2024-05-01T12:00:00Z","back":"Up")"));
    ASSERT_THAT(sample, IsOk());
    EXPECT_EQ(map_to_text(*sample, MapTextForm::Pretty), R"({
  "id": "67e55044-10b1-426f-9247-bb680e5fe0c8",
  "count": 1,
  "weight": 1.0,
  "text": "",
  "at": "2024-05-01T12:00:00Z",
  "list": [],
  "direction": "North",
  "back": "Up"
})");
    EXPECT_EQ(map_to_text(*sample, MapTextForm::Compact),
              R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","count":1,"weight":1.0,"text":"",)"
              R"("at":"2024-05-01T12:00:00Z","list":[],"direction":"North","back":"Up"})");
}

} // namespace
} // namespace tarvex_cloud::map
