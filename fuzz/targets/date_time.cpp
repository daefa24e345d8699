// The RFC 3339 reader: what it accepts has the shape RFC 3339 gives (checked here by a reader
// of its own), formats as UTC text that reads back as the same moment, and reads the same
// through the JSON codec.
#include "date_time/utc_time.hpp"
#include "json/codec.hpp"
#include "support/check.hpp"

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace {

namespace date_time = tarvex_platform::date_time;
namespace json = tarvex_platform::json;
using tarvex_fuzz::fail;
using tarvex_fuzz::require;

// The length test comes first, so no index in the loop can pass the end and a text that is too
// short simply answers false. Callers rely on that to probe positions they have not measured.
bool digits_at(std::string_view text, std::size_t at, std::size_t count) {
    if (text.size() < at + count) return false;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// Builds the value left to right, so "059" gives 0, then 5, then 59. It checks nothing itself: the
// same range must have passed digits_at first.
int number_at(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// `month` must be 1 to 12, since it indexes the table as month - 1. Century years are leap only
// when 400 divides them: February has 28 days in 1900 and 29 in 2000.
int days_in_month(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)", separator T, t or space, zone Z or z,
// with the fields in their ranges (second 60 allowed for a leap second).
bool has_rfc3339_shape(std::string_view text) {
    // The size test must stand before the first direct index. Twenty is the 19 characters up to
    // the seconds plus at least one for the zone, which also makes the read at 19 below valid.
    if (!digits_at(text, 0, 4) || text.size() < 20 || text[4] != '-' || !digits_at(text, 5, 2) ||
        text[7] != '-' || !digits_at(text, 8, 2) ||
        (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || !digits_at(text, 11, 2) ||
        text[13] != ':' || !digits_at(text, 14, 2) || text[16] != ':' || !digits_at(text, 17, 2)) {
        return false;
    }
    const int month = number_at(text, 5, 2);
    if (month < 1 || month > 12) return false;
    const int day = number_at(text, 8, 2);
    // Runs after the month check because days_in_month needs a month in range.
    if (day < 1 || day > days_in_month(number_at(text, 0, 4), month)) return false;
    if (number_at(text, 11, 2) > 23 || number_at(text, 14, 2) > 59 || number_at(text, 17, 2) > 60) {
        return false;
    }
    std::size_t at = 19;
    if (text[at] == '.') {
        // Steps over the point and remembers where digits must begin. For "00.Z" the loop does not
        // move, `at` equals `first_digit`, and the text is refused.
        const std::size_t first_digit = ++at;
        while (digits_at(text, at, 1))
            ++at;
        if (at == first_digit) return false;
    }
    const std::string_view zone = text.substr(at);
    if (zone == "Z" || zone == "z") return true;
    // The size test guards the indexing after it, and being exact it also refuses trailing text.
    return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digits_at(zone, 1, 2) &&
           zone[3] == ':' && digits_at(zone, 4, 2) && number_at(zone, 1, 2) <= 23 &&
           number_at(zone, 4, 2) <= 59;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto time = date_time::parse_rfc3339(text);
    auto quoted = json::to_text(std::string(text), {.layout = json::Layout::Compact});
    require(quoted.has_value(), "a string writes as JSON");
    auto through_json = json::from_text<date_time::UtcTime>(*quoted);
    if (!time) {
        require(!through_json, "the JSON codec refuses what the reader refuses");
        require(!time.error().message().empty(), "a refusal says why");
        return 0;
    }
    // Checked in one direction only: a text with the right shape that the reader refused has
    // already returned above.
    if (!has_rfc3339_shape(text)) {
        fail(std::source_location::current(), "accepted {} is not an RFC 3339 date-time", text);
    }
    require(through_json && *through_json == *time, "the JSON codec reads the same moment");
    const std::string formatted = date_time::format_rfc3339(*time);
    require(has_rfc3339_shape(formatted) && formatted.ends_with('Z'),
            "formatted text is an RFC 3339 date-time in UTC");
    auto again = date_time::parse_rfc3339(formatted);
    // Compares moments, not texts, because an input with an offset such as +01:00 is formatted
    // with a different hour.
    if (!again || *again != *time) {
        fail(std::source_location::current(), "formatted {} does not read back as the moment",
             formatted);
    }
    return 0;
}
