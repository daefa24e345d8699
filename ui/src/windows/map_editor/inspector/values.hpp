#pragma once

#include "element/color.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The inspector's texts and the numbers they stand for; the views and the update read them
// with the same rules.
namespace tarvex_ui::windows::map_editor::inspector {

/// A signed 32-bit decimal: an optional sign, then digits, nothing else.
[[nodiscard]] std::optional<std::int32_t> parse_integer(std::string_view text);

/// A finite 32-bit number: an optional sign, digits with at most one point (not alone), an
/// optional exponent; nothing else. Infinities, not-a-number and values beyond the 32-bit range
/// are not numbers here.
[[nodiscard]] std::optional<float> parse_number(std::string_view text);

/// A colour `parse_color` reads; never the empty text.
[[nodiscard]] bool is_color(std::string_view text);
/// The empty text (no colour) or a colour.
[[nodiscard]] bool is_color_or_empty(std::string_view text);

/// The colour a text names; none for the empty text or one that is no colour.
[[nodiscard]] std::optional<tarvex_toolkit::element::Color> color_of(std::string_view text);

/// The decimal text of `value`.
[[nodiscard]] std::string integer_text(std::int32_t value);
/// The shortest decimal text that reads back as `value`, without exponent or trailing ".0":
/// 1, 2.5, 0.1, 100000000.
[[nodiscard]] std::string number_text(float value);

} // namespace tarvex_ui::windows::map_editor::inspector
