#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

/// What the numeric inputs of the Preferences section accept; the view's "invalid value"
/// lines and the commits read the same rules. Leading and trailing Unicode white space is
/// ignored.
namespace tarvex_ui::windows::settings::preferences {

/// A decimal number, signed or not, with an optional fraction and exponent, from 8 to 40.
[[nodiscard]] std::optional<float> font_size_value(std::string_view text);

/// Decimal digits with an optional leading "+", from 20 to 1000. A blank text is valid and
/// means no line length: the outer none is an invalid text, the inner none a blank one.
[[nodiscard]] std::optional<std::optional<std::uint16_t>> line_length_value(std::string_view text);

/// Decimal digits with an optional leading "+", from 100 to 10,000,000; blank is invalid.
[[nodiscard]] std::optional<std::uint64_t> scrollback_value(std::string_view text);

} // namespace tarvex_ui::windows::settings::preferences
