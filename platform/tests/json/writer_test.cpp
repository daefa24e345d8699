#include "json/writer.hpp"

#include "json/reader.hpp"
#include "testing/matchers.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace tarvex_platform::json {
namespace {

using tarvex_testing::IsOk;

// One document with every kind of entry, including empty containers at two depths.
std::string write_sample(Layout layout) {
    Writer writer({.layout = layout});
    writer.begin_object();
    writer.write_key("id");
    writer.write_unsigned(7);
    writer.write_key("offset");
    writer.write_signed(-3);
    writer.write_key("exits");
    writer.begin_array();
    writer.write_bool(true);
    writer.write_null();
    writer.begin_object();
    writer.write_key("to");
    writer.write_string("hall");
    writer.end_object();
    writer.begin_array();
    writer.end_array();
    writer.end_array();
    writer.write_key("tags");
    writer.begin_object();
    writer.end_object();
    writer.write_key("x");
    writer.write_double(1.0);
    writer.end_object();
    return std::move(writer).finish().value();
}

TEST(JsonWriter, PrettyLayoutIndentsTwoSpacesAndEndsAtTheLastBrace) {
    EXPECT_EQ(write_sample(Layout::Pretty), R"({
  "id": 7,
  "offset": -3,
  "exits": [
    true,
    null,
    {
      "to": "hall"
    },
    []
  ],
  "tags": {},
  "x": 1.0
})");
}

TEST(JsonWriter, CompactLayoutHasNoWhiteSpace) {
    EXPECT_EQ(write_sample(Layout::Compact),
              R"({"id":7,"offset":-3,"exits":[true,null,{"to":"hall"},[]],"tags":{},"x":1.0})");
}

TEST(JsonWriter, ScalarDocumentsAndEmptyRoots) {
    struct Case {
        void (*write)(Writer&);
        std::string_view text;
    };
    const Case cases[] = {
        {[](Writer& w) { w.write_signed(INT64_MIN); }, "-9223372036854775808"},
        {[](Writer& w) { w.write_unsigned(UINT64_MAX); }, "18446744073709551615"},
        {[](Writer& w) { w.write_string(""); }, R"("")"},
        {[](Writer& w) {
             w.begin_array();
             w.end_array();
         },
         "[]"},
        {[](Writer& w) {
             w.begin_object();
             w.end_object();
         },
         "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Writer writer;
        c.write(writer);
        EXPECT_EQ(std::move(writer).finish().value(), c.text);
    }
}

TEST(JsonWriter, StringsEscapeOnlyWhatJsonRequires) {
    Writer writer;
    writer.write_string("q\" b\\ \b\f\n\r\t \x01\x1f \x7f caf\xC3\xA9 /");
    EXPECT_EQ(std::move(writer).finish().value(),
              "\"q\\\" b\\\\ \\b\\f\\n\\r\\t \\u0001\\u001f \x7f caf\xC3\xA9 /\"");
}

TEST(JsonWriter, DoublesUseTheShortestRoundTripText) {
    struct Case {
        double value;
        std::string_view text;
    };
    const Case cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {0.30000000000000004, "0.30000000000000004"},
        {100.0, "100.0"},
        {123456.789, "123456.789"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e16"},
        {1.5e16, "1.5e16"},
        {1e-5, "0.00001"},
        {1.25e-5, "0.0000125"},
        {1e-6, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Writer writer;
        writer.write_double(c.value);
        EXPECT_EQ(std::move(writer).finish().value(), c.text);
    }
}

TEST(JsonWriter, FloatsUseTheShortestTextForThirtyTwoBits) {
    struct Case {
        float value;
        std::string_view text;
    };
    const Case cases[] = {
        {0.1f, "0.1"},
        {1.1f, "1.1"},
        {3.0f, "3.0"},
        {-0.0f, "-0.0"},
        {16777216.0f, "16777216.0"},
        {1e12f, "1000000000000.0"},
        {1e13f, "1e13"},
        {0.000001f, "0.000001"},
        {1e-7f, "1e-7"},
        {1.5e-7f, "1.5e-7"},
        {std::numeric_limits<float>::max(), "3.4028235e38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Writer writer;
        writer.write_float(c.value);
        EXPECT_EQ(std::move(writer).finish().value(), c.text);
    }
}

template <typename Float, typename Bits> void expect_round_trips(Bits bits) {
    const auto value = std::bit_cast<Float>(bits);
    if (!std::isfinite(value)) return;
    Writer writer;
    if constexpr (std::is_same_v<Float, float>) {
        writer.write_float(value);
    } else {
        writer.write_double(value);
    }
    const std::string text = std::move(writer).finish().value();
    Reader reader(text);
    const Number number = reader.read_number().value();
    const std::optional<Float> back = std::is_same_v<Float, float>
                                          ? std::optional<Float>(number_to_float(number))
                                          : std::optional<Float>(number_to_double(number));
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(std::bit_cast<Bits>(*back), bits) << text;
}

TEST(JsonWriter, FloatTextReadsBackToTheSameBits) {
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 20000; ++i) {
        expect_round_trips<double>(random());
        expect_round_trips<float>(static_cast<std::uint32_t>(random()));
    }
}

TEST(JsonWriter, NonFiniteFloatsAreRefusedOrWrittenAsNullByChoice) {
    struct Case {
        double value;
        std::string_view shown;
    };
    const Case cases[] = {{std::numeric_limits<double>::infinity(), "inf"},
                          {-std::numeric_limits<double>::infinity(), "-inf"},
                          {std::numeric_limits<double>::quiet_NaN(), "NaN"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Writer refusing;
        refusing.begin_array();
        refusing.write_double(c.value);
        refusing.end_array();
        Result<std::string> refused = std::move(refusing).finish();
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message(),
                  "cannot write the non-finite float " + std::string(c.shown) + " as JSON");

        Writer nulling(
            {.layout = Layout::Compact, .non_finite_floats = NonFiniteFloats::WriteNull});
        nulling.begin_array();
        nulling.write_float(static_cast<float>(c.value));
        nulling.write_double(c.value);
        nulling.end_array();
        EXPECT_EQ(std::move(nulling).finish().value(), "[null,null]");

        // As an object member the refusal must leave the object closable.
        Writer member;
        member.begin_object();
        member.write_key("x");
        member.write_double(c.value);
        member.write_key("y");
        member.write_signed(1);
        member.end_object();
        EXPECT_FALSE(std::move(member).finish());
    }
}

} // namespace
} // namespace tarvex_platform::json
