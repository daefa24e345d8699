/*
 * Checks reading and writing of RFC 3339 times, directly and through JSON. Accepted texts are
 * parsed to a UtcTime and formatted again, so each row tests both directions at once; refused
 * texts are matched by their error message.
 */
#include "date_time/utc_time.hpp"

#include "testing/matchers.hpp"

#include <gtest/gtest.h>

namespace tarvex_platform::date_time {
namespace {

using tarvex_testing::HasError;

TEST(Rfc3339, ReadsAndConvertsToUtc) {
    struct Case {
        std::string_view text;
        std::string_view utc;
    };
    // The offset is subtracted to reach UTC, so 00:15 at -01:30 becomes 01:45. A fraction is
    // written with three, six or nine digits, or left out when it is zero, and the tenth digit of
    // the input is dropped. Second 60 rolls over into the next minute, which can change the year.
    const Case cases[] = {
        {"2024-05-01T10:30:00Z", "2024-05-01T10:30:00Z"},
        {"2024-05-01t10:30:00z", "2024-05-01T10:30:00Z"},
        {"2024-05-01 10:30:00Z", "2024-05-01T10:30:00Z"},
        {"2024-05-01T12:30:00+02:00", "2024-05-01T10:30:00Z"},
        {"2024-05-01T00:15:00-01:30", "2024-05-01T01:45:00Z"},
        {"2024-05-01T10:30:00.25Z", "2024-05-01T10:30:00.250Z"},
        {"2024-05-01T10:30:00.000001Z", "2024-05-01T10:30:00.000001Z"},
        {"2024-05-01T10:30:00.1234567891Z", "2024-05-01T10:30:00.123456789Z"},
        {"2024-05-01T10:30:00.000Z", "2024-05-01T10:30:00Z"},
        {"2016-12-31T23:59:60Z", "2017-01-01T00:00:00Z"},
        {"1969-12-31T23:59:59.5Z", "1969-12-31T23:59:59.500Z"},
        {"2024-02-29T00:00:00Z", "2024-02-29T00:00:00Z"},
        // The earliest days: their start lies before what nanoseconds since 1970 hold.
        {"1677-09-21T23:58:60Z", "1677-09-21T23:59:00Z"},
        {"1677-09-21T00:12:45.5Z", "1677-09-21T00:12:45.500Z"},
        {"2262-04-11T23:47:15.999999999Z", "2262-04-11T23:47:15.999999999Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto time = parse_rfc3339(c.text);
        ASSERT_TRUE(time.has_value()) << time.error().message();
        EXPECT_EQ(format_rfc3339(*time), c.utc);
    }
    // The count is in nanoseconds, so 1.5 s after the epoch is 1'500'000'000.
    EXPECT_EQ(parse_rfc3339("1970-01-01T00:00:01.5Z")->time_since_epoch().count(), 1'500'000'000);
    // The minimum is -2^63 ns, or -9223372036.854775808 s. Counted up from the whole second before
    // it, that leaves the fraction .145224192.
    EXPECT_EQ(format_rfc3339(UtcTime::min()), "1677-09-21T00:12:43.145224192Z");
}

TEST(Rfc3339, RefusesMalformedOrOutOfRangeText) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    // Positions count from 1: "2024-05-01" has ten characters, so the missing T is reported at 11.
    // The years 9999 and 1000 are well-formed but lie outside what 64-bit nanoseconds can hold.
    const Case cases[] = {
        {"", "expected a four-digit year at position 1"},
        {"2024-05-01", "expected `T` at position 11"},
        {"2024-05-01T10:30Z", "expected `:` at position 17"},
        {"2024-05-01T10:30:00", "expected `Z` or a `+hh:mm` offset at position 20"},
        {"2024-05-01T10:30:00.Z", "expected fraction digits"},
        {"2024-05-01T10:30:00+0200", "expected an `hh:mm` offset"},
        {"2024-05-01T10:30:00Z ", "expected the end of the text at position 21"},
        {"2023-02-29T00:00:00Z", "field out of range"},
        {"2024-05-01T24:00:00Z", "field out of range"},
        {"2024-05-01T10:61:00Z", "field out of range"},
        {"2024-05-01T10:30:00+24:00", "offset out of range"},
        {"9999-01-01T00:00:00Z", "out of the supported range"},
        {"1000-01-01T00:00:00Z", "out of the supported range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_THAT(parse_rfc3339(c.text), HasError(std::string(c.message)));
    }
}

TEST(Rfc3339Json, ReadsTextAndWritesUtc) {
    auto time = json::from_text<UtcTime>("\"2024-05-01T12:30:00+02:00\"");
    ASSERT_TRUE(time.has_value());
    EXPECT_EQ(json::to_text(*time).value(), "\"2024-05-01T10:30:00Z\"");
    // Position 1 counts within the string's content, while column 11 counts in the JSON text,
    // where the closing quote is the eleventh character.
    EXPECT_THAT(json::from_text<UtcTime>("\"yesterday\""),
                HasError("expected a four-digit year at position 1 at line 1 column 11"));
    // from_value works on an already parsed value, so the expected message has no line or column.
    EXPECT_THAT(json::from_value<UtcTime>(json::parse("null").value()),
                HasError("invalid type: null, expected an RFC 3339 date-time string"));
}

} // namespace
} // namespace tarvex_platform::date_time
