#include "json/float_text.hpp"

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <string_view>

namespace tarvex_platform::json {
namespace {

// The range of decimal exponents written in plain notation; outside it the text would be long
// runs of zeros. These are the bounds JSON writers in wide use settled on.
struct PlainRange {
    int lowest_exponent;  // a value of 10^lowest_exponent is still plain
    int highest_exponent; // a value of 10^highest_exponent is no longer plain
};
constexpr PlainRange kDoublePlainRange{-5, 16};
constexpr PlainRange kFloatPlainRange{-6, 13};

constexpr std::size_t kCharsBufferSize = 64;

// The shortest round-trip digits of a value and the power of ten of its first digit:
// value = 0.d1d2d3... * 10^(point), written here as digits with `point` digits before the
// decimal point.
struct Decimal {
    std::array<char, kCharsBufferSize> digits{};
    int digit_count = 0;
    int point = 0;
};

template <typename Float> Decimal shortest_decimal(Float magnitude) {
    std::array<char, kCharsBufferSize> text{};
    // Scientific form gives the shortest digits as "d.ddde[+-]xx" with no choice of layout.
    auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), magnitude,
                                   std::chars_format::scientific);
    assert(ec == std::errc{});
    Decimal decimal;
    const char* cursor = text.data();
    for (; cursor != end && *cursor != 'e'; ++cursor) {
        if (*cursor == '.') continue;
        decimal.digits[static_cast<std::size_t>(decimal.digit_count++)] = *cursor;
    }
    int exponent = 0;
    std::from_chars(cursor + 1 + (cursor[1] == '+' ? 1 : 0), end, exponent);
    decimal.point = exponent + 1;
    return decimal;
}

template <typename Float> void append_shortest(std::string& out, Float value, PlainRange plain) {
    assert(std::isfinite(value));
    if (std::signbit(value)) out += '-';
    if (value == 0) {
        out += "0.0";
        return;
    }
    const Decimal decimal = shortest_decimal(std::fabs(value));
    const std::string_view digits(decimal.digits.data(),
                                  static_cast<std::size_t>(decimal.digit_count));
    const int point = decimal.point;
    if (point > plain.lowest_exponent && point <= plain.highest_exponent) {
        if (point <= 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-point), '0');
            out += digits;
        } else if (point >= decimal.digit_count) {
            out += digits;
            out.append(static_cast<std::size_t>(point - decimal.digit_count), '0');
            out += ".0";
        } else {
            out += digits.substr(0, static_cast<std::size_t>(point));
            out += '.';
            out += digits.substr(static_cast<std::size_t>(point));
        }
        return;
    }
    out += digits.front();
    if (digits.size() > 1) {
        out += '.';
        out += digits.substr(1);
    }
    out += 'e';
    std::array<char, kCharsBufferSize> exponent{};
    auto [end, ec] = std::to_chars(exponent.data(), exponent.data() + exponent.size(), point - 1);
    assert(ec == std::errc{});
    out.append(exponent.data(), end);
}

} // namespace

void append_double(std::string& out, double value) {
    append_shortest(out, value, kDoublePlainRange);
}

void append_float(std::string& out, float value) { append_shortest(out, value, kFloatPlainRange); }

std::string double_text(double value) {
    std::string text;
    append_double(text, value);
    return text;
}

} // namespace tarvex_platform::json
