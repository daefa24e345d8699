#include "windows/settings/preferences/values.hpp"

#include "text/utf8.hpp"

#include <cctype>
#include <charconv>
#include <cmath>

namespace tarvex_ui::windows::settings::preferences {
namespace {

using tarvex_platform::text::trim_white_space;

constexpr float kMinFontSize = 8.0F;
constexpr float kMaxFontSize = 40.0F;
constexpr std::uint64_t kMinLineLength = 20;
constexpr std::uint64_t kMaxLineLength = 1000;
constexpr std::uint64_t kMinScrollback = 100;
constexpr std::uint64_t kMaxScrollback = 10'000'000;

bool starts_with_digit(std::string_view text) {
    return !text.empty() && std::isdigit(static_cast<unsigned char>(text.front())) != 0;
}

// The whole text as a number of type T, or none; `from_chars` takes no "+" of its own.
template <typename T> std::optional<T> whole_number(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Decimal digits with an optional "+": never a second sign.
std::optional<std::uint64_t> digits_value(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (!starts_with_digit(text)) return std::nullopt;
    return whole_number<std::uint64_t>(text);
}

// A sign, then digits or a point and digits: `from_chars` of a float also reads "nan",
// "inf" and "infinity".
bool is_decimal_float(std::string_view text) {
    if (text.starts_with('+') || text.starts_with('-')) text.remove_prefix(1);
    if (text.starts_with('.')) text.remove_prefix(1);
    return starts_with_digit(text);
}

std::optional<std::uint64_t> in_range(std::optional<std::uint64_t> value, std::uint64_t low,
                                      std::uint64_t high) {
    if (!value || *value < low || *value > high) return std::nullopt;
    return value;
}

} // namespace

std::optional<float> font_size_value(std::string_view text) {
    text = trim_white_space(text);
    if (!is_decimal_float(text)) return std::nullopt;
    const auto size = whole_number<float>(text);
    if (!size || !std::isfinite(*size) || *size < kMinFontSize || *size > kMaxFontSize) {
        return std::nullopt;
    }
    return size;
}

std::optional<std::optional<std::uint16_t>> line_length_value(std::string_view text) {
    text = trim_white_space(text);
    // Made in place: copying an empty inner optional in copies its unset value, which GCC
    // reports as a read of it.
    if (text.empty()) return std::optional<std::optional<std::uint16_t>>(std::in_place);
    const auto length = in_range(digits_value(text), kMinLineLength, kMaxLineLength);
    if (!length) return std::nullopt;
    return std::optional(static_cast<std::uint16_t>(*length));
}

std::optional<std::uint64_t> scrollback_value(std::string_view text) {
    return in_range(digits_value(trim_white_space(text)), kMinScrollback, kMaxScrollback);
}

} // namespace tarvex_ui::windows::settings::preferences
