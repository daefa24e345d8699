/*
 * Converts between RFC 3339 text and UTC times counted in nanoseconds since 1970. Parsing has two
 * stages: scan_fields walks the text with a Scanner and collects plain numbers, then parse_rfc3339
 * checks their ranges, applies the offset and guards against overflow. Formatting splits a time
 * back into calendar fields and a fraction. The JSON codecs at the end feed strings from a Reader
 * or a Value through the same parser.
 */
#include "date_time/utc_time.hpp"

#include <date/date.h>
#include <fmt/format.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace tarvex_platform::date_time {
namespace {

using std::chrono::nanoseconds;

constexpr int kMaxFractionDigits = 9;
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// Walks the text left to right; each take_* consumes what it read or reports the mismatch.
class Scanner {
public:
    // Keeps only a view, so the text must outlive the scanner.
    explicit Scanner(std::string_view text) : text_(text) {}

    bool at_end() const { return position_ == text_.size(); }
    // Counted from one, for error messages.
    std::size_t position() const { return position_ + 1; }

    std::optional<int> take_digits(int count) {
        // position_ never passes the end of the text, so this subtraction cannot wrap around.
        if (text_.size() - position_ < static_cast<std::size_t>(count)) return std::nullopt;
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const char c = text_[position_ + static_cast<std::size_t>(i)];
            // Fails before position_ moves, so the error message points at the start of the field
            // and not at the bad digit.
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        position_ += static_cast<std::size_t>(count);
        return value;
    }

    bool take_one_of(std::string_view choices) {
        if (at_end() || choices.find(text_[position_]) == std::string_view::npos) return false;
        ++position_;
        return true;
    }

    // Looks without consuming. The NUL returned at the end matches no sign, and take_one_of still
    // has to confirm what was seen.
    char peek() const { return at_end() ? '\0' : text_[position_]; }

    // The digits of a fraction, nine at most kept, scaled to nanoseconds.
    std::optional<std::int64_t> take_fraction() {
        std::int64_t value = 0;
        int kept = 0;
        const std::size_t start = position_;
        while (!at_end() && text_[position_] >= '0' && text_[position_] <= '9') {
            // Digits after the ninth are consumed but dropped, so longer fractions are truncated,
            // not rounded.
            if (kept < kMaxFractionDigits) {
                value = value * 10 + (text_[position_] - '0');
                ++kept;
            }
            ++position_;
        }
        if (position_ == start) return std::nullopt;
        // Pads to nine digits: "25" is read as 25 with two digits kept, then multiplied by ten
        // seven times to 250,000,000 ns.
        for (; kept < kMaxFractionDigits; ++kept)
            value *= 10;
        return value;
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

Error syntax_error(const Scanner& scanner, std::string_view expected) {
    return Error(fmt::format("invalid RFC 3339 date-time: expected {} at position {}", expected,
                             scanner.position()));
}

struct Fields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::int64_t nanos = 0;
    int offset_minutes = 0;
};

// Checks the shape of the text and the offset's range, leaving the date and clock ranges to
// parse_rfc3339. "2024-03-01T10:00:00.5+02:00" gives the six numbers, nanos 500,000,000 and
// offset_minutes 120.
Result<Fields> scan_fields(std::string_view text) {
    Scanner scanner(text);
    Fields fields;
    struct Step {
        int* field;
        int digits;
        std::string_view after; // separator that follows, empty for none
        std::string_view name;
    };
    // Listed in the order of the text, since the loop reads from left to right. Each entry points
    // into `fields`, where its number is written.
    const Step steps[] = {
        {&fields.year, 4, "-", "a four-digit year"},
        {&fields.month, 2, "-", "a two-digit month"},
        {&fields.day, 2, "Tt ", "a two-digit day"},
        {&fields.hour, 2, ":", "a two-digit hour"},
        {&fields.minute, 2, ":", "a two-digit minute"},
        {&fields.second, 2, "", "a two-digit second"},
    };
    for (const Step& step : steps) {
        const std::optional<int> value = scanner.take_digits(step.digits);
        if (!value) return std::unexpected(syntax_error(scanner, step.name));
        *step.field = *value;
        // A lower-case "t" or a space is accepted after the day as well, though the message names
        // only `T`.
        if (!step.after.empty() && !scanner.take_one_of(step.after)) {
            return std::unexpected(syntax_error(
                scanner, step.after == "Tt " ? "`T`" : fmt::format("`{}`", step.after)));
        }
    }
    if (scanner.take_one_of(".")) {
        const std::optional<std::int64_t> nanos = scanner.take_fraction();
        if (!nanos) return std::unexpected(syntax_error(scanner, "fraction digits"));
        fields.nanos = *nanos;
    }
    if (!scanner.take_one_of("Zz")) {
        // Remembered before take_one_of consumes it, because the sign is applied only after both
        // offset numbers are read.
        const char sign = scanner.peek();
        if (!scanner.take_one_of("+-")) {
            return std::unexpected(syntax_error(scanner, "`Z` or a `+hh:mm` offset"));
        }
        const std::optional<int> hours = scanner.take_digits(2);
        if (!hours || !scanner.take_one_of(":")) {
            return std::unexpected(syntax_error(scanner, "an `hh:mm` offset"));
        }
        const std::optional<int> minutes = scanner.take_digits(2);
        if (!minutes) return std::unexpected(syntax_error(scanner, "an `hh:mm` offset"));
        if (*hours > 23 || *minutes > 59) {
            return std::unexpected(Error("invalid RFC 3339 date-time: offset out of range"));
        }
        // "-05:30" gives -(5 * 60 + 30) = -330. The sign covers the minutes too.
        fields.offset_minutes = (*hours * 60 + *minutes) * (sign == '-' ? -1 : 1);
    }
    // Rejects trailing text, such as anything after the `Z`.
    if (!scanner.at_end()) return std::unexpected(syntax_error(scanner, "the end of the text"));
    return fields;
}

} // namespace

UtcTime utc_now() {
    return std::chrono::time_point_cast<nanoseconds>(std::chrono::system_clock::now());
}

// UTC is the local time minus the offset: 10:00 at +02:00 becomes 10 hours plus (0 - 120) minutes,
// which is 08:00. The subtraction may cross into another day, which plain second arithmetic
// handles.
Result<UtcTime> parse_rfc3339(std::string_view text) {
    auto fields = scan_fields(text);
    if (!fields) return std::unexpected(std::move(fields.error()));
    const date::year_month_day day{date::year{fields->year},
                                   date::month{static_cast<unsigned>(fields->month)},
                                   date::day{static_cast<unsigned>(fields->day)}};
    // day.ok() refuses dates such as 30 February. Second 60 is let through for leap seconds and
    // rolls over, so 23:59:60 equals 00:00:00 of the next day.
    if (!day.ok() || fields->hour > 23 || fields->minute > 59 || fields->second > 60) {
        return std::unexpected(Error("invalid RFC 3339 date-time: field out of range"));
    }
    // Whole seconds fit any year of four digits; the sum only overflows when narrowed to
    // nanoseconds, which is checked before.
    const std::chrono::seconds since_epoch =
        date::sys_days{day}.time_since_epoch() + std::chrono::hours{fields->hour} +
        std::chrono::minutes{fields->minute - fields->offset_minutes} +
        std::chrono::seconds{fields->second};
    // This is 9,223,372,036 seconds, about 292 years either side of 1970. The strict bounds keep a
    // whole second free, so adding a fraction below one second cannot overflow.
    constexpr std::int64_t kMaxSeconds = std::numeric_limits<std::int64_t>::max() / kNanosPerSecond;
    if (since_epoch.count() >= kMaxSeconds || since_epoch.count() <= -kMaxSeconds) {
        return std::unexpected(Error("invalid RFC 3339 date-time: out of the supported range"));
    }
    // The fraction counts forward even before 1970: 1969-12-31T23:59:59.5 is -1 s plus 500,000,000
    // ns, which is -500,000,000 ns.
    return UtcTime{nanoseconds{since_epoch.count() * kNanosPerSecond + fields->nanos}};
}

std::string format_rfc3339(UtcTime time) {
    // Whole seconds and the fraction apart: the start of the day of the earliest times lies
    // before what nanoseconds since 1970 can hold.
    std::int64_t seconds = time.time_since_epoch().count() / kNanosPerSecond;
    std::int64_t nanos = time.time_since_epoch().count() % kNanosPerSecond;
    // Division truncates towards zero, so -500,000,000 ns first splits into 0 s and -500,000,000
    // ns. The correction makes that -1 s and +500,000,000 ns, a fraction that can be printed.
    if (nanos < 0) {
        nanos += kNanosPerSecond;
        --seconds;
    }
    const date::sys_seconds whole{std::chrono::seconds{seconds}};
    // Rounds down rather than towards zero, so times before 1970 get the start of their own day
    // and a clock time that is not negative.
    const auto day = std::chrono::floor<date::days>(whole);
    const date::year_month_day date_part{day};
    const date::hh_mm_ss<std::chrono::seconds> clock{whole - day};
    std::string text = fmt::format(
        "{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(date_part.year()),
        static_cast<unsigned>(date_part.month()), static_cast<unsigned>(date_part.day()),
        clock.hours().count(), clock.minutes().count(), clock.seconds().count());
    // Writes the shortest of three, six or nine digits that loses nothing: 500,000,000 gives
    // ".500", 250,000 gives ".000250" and 1,500 gives ".000001500". Whole seconds get no fraction.
    if (nanos % 1'000'000 == 0 && nanos != 0) {
        text += fmt::format(".{:03}", nanos / 1'000'000);
    } else if (nanos % 1'000 == 0 && nanos != 0) {
        text += fmt::format(".{:06}", nanos / 1'000);
    } else if (nanos != 0) {
        text += fmt::format(".{:09}", nanos);
    }
    text += 'Z';
    return text;
}

} // namespace tarvex_platform::date_time

namespace tarvex_platform::json {

Result<void> Codec<date_time::UtcTime>::read(Reader& reader, date_time::UtcTime& out) {
    auto text = reader.read_string();
    if (!text) return std::unexpected(std::move(text.error()));
    auto parsed = date_time::parse_rfc3339(*text);
    // The parser knows only the string, so its message is passed through the reader's own error.
    // `out` is assigned only after parsing succeeds.
    if (!parsed) return std::unexpected(reader.error(parsed.error().message()));
    out = *parsed;
    return {};
}

Result<void> Codec<date_time::UtcTime>::read(const Value& value, date_time::UtcTime& out) {
    const std::string* text = value.as_string();
    // A null pointer means the value is not a string, which is reported as a type mismatch and not
    // as a malformed date.
    if (text == nullptr) {
        return std::unexpected(
            Error(invalid_type_message(found_in(value), "an RFC 3339 date-time string")));
    }
    auto parsed = date_time::parse_rfc3339(*text);
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    out = *parsed;
    return {};
}

} // namespace tarvex_platform::json
