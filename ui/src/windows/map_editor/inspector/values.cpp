/*
 * Turns the inspector's typed texts into integers, floats and colours, and turns numbers back into
 * text for the form. Both number parsers first check the shape of the whole text with `digits_at`
 * or `number_shaped`, then let `std::from_chars` compute the value and report what falls out of
 * range. Text that is refused comes back as an empty optional, and no state is kept between calls.
 */
#include "windows/map_editor/inspector/values.hpp"

#include "map/color.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace tarvex_ui::windows::map_editor::inspector {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The length of the run of digits at `at`.
std::size_t digits_at(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && is_digit(text[end])) {
        ++end;
    }
    return end - at;
}

// Whether the whole text is sign, digits and point, and exponent, as `parse_number` takes it.
bool number_shaped(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t whole = digits_at(text, at);
    at += whole;
    std::size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        fraction = digits_at(text, at);
        at += fraction;
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, while ".", "+" and the empty
    // text stop here.
    if (whole == 0 && fraction == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        const std::size_t exponent = digits_at(text, at);
        // An exponent mark needs digits after it, so "1e" and "1e+" are refused.
        if (exponent == 0) return false;
        at += exponent;
    }
    return at == text.size();
}

} // namespace

std::optional<std::int32_t> parse_integer(std::string_view text) {
    std::size_t start = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) start = 1;
    // Refuses the empty text and a lone sign, so `text[0]` exists when it is read below.
    if (start == text.size() || digits_at(text, start) != text.size() - start) return std::nullopt;
    // from_chars takes a minus sign but no plus sign.
    std::string_view digits = text[0] == '+' ? text.substr(1) : text;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The shape is already right here, so what fails is the range: "2147483648" is one too large
    // and gives no value.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::optional<float> parse_number(std::string_view text) {
    // `std::from_chars` would also accept "inf" and "nan"; the shape check keeps these words out
    // and guarantees a first character for the next line.
    if (!number_shaped(text)) return std::nullopt;
    std::string_view digits = text[0] == '+' ? text.substr(1) : text;
    float value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

bool is_color(std::string_view text) {
    return !text.empty() && tarvex_cloud::map::parse_color(text).has_value();
}

bool is_color_or_empty(std::string_view text) { return text.empty() || is_color(text); }

std::optional<tarvex_toolkit::element::Color> color_of(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto parsed = tarvex_cloud::map::parse_color(text);
    if (!parsed) return std::nullopt;
    return tarvex_toolkit::element::Color::rgba(parsed->red, parsed->green, parsed->blue,
                                                parsed->alpha);
}

std::string integer_text(std::int32_t value) { return std::to_string(value); }

std::string number_text(float value) {
    // A room snapped from just left of the origin holds -0, which reads as a different place.
    if (value == 0) value = 0;
    // Without an exponent the longest float texts run to about fifty characters, for values near
    // the small end of the range, so 64 hold them.
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed);
    if (error != std::errc()) return std::to_string(value);
    return std::string(buffer.data(), end);
}

} // namespace tarvex_ui::windows::map_editor::inspector
