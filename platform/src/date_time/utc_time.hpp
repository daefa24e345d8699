#pragma once

#include "error/error.hpp"
#include "json/codec.hpp"

#include <chrono>
#include <string>
#include <string_view>

namespace tarvex_platform::date_time {

/// A moment in UTC to the nanosecond, from 1677-09-22 to 2262-04-11 (what 64-bit nanoseconds
/// since 1970 can hold).
using UtcTime = std::chrono::sys_time<std::chrono::nanoseconds>;

/// The system clock's time now, to the nanosecond.
[[nodiscard]] UtcTime utc_now();

/// Reads an RFC 3339 date-time ("2024-05-01T12:30:00.25+02:00") and converts it to UTC. The
/// separator may also be "t" or a space and the zone "z"; the fraction may have any number of
/// digits (beyond nine they are cut off); a leap second (60) counts as the next second. The
/// error is the reason alone.
[[nodiscard]] Result<UtcTime> parse_rfc3339(std::string_view text);

/// The RFC 3339 text in UTC ending in "Z": "2024-05-01T10:30:00Z", with a fraction of 3, 6 or
/// 9 digits only when the time has one ("2024-05-01T10:30:00.250Z").
[[nodiscard]] std::string format_rfc3339(UtcTime time);

} // namespace tarvex_platform::date_time

namespace tarvex_platform::json {

/// A UTC time is written as `format_rfc3339` text and read from any text `parse_rfc3339`
/// accepts.
template <> struct Codec<date_time::UtcTime> {
    static Result<void> read(Reader& reader, date_time::UtcTime& out);
    static Result<void> read(const Value& value, date_time::UtcTime& out);
    static void write(Writer& writer, date_time::UtcTime value) {
        writer.write_string(date_time::format_rfc3339(value));
    }
};

} // namespace tarvex_platform::json
