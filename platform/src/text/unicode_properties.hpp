#pragma once

namespace tarvex_platform::text {

/// Whether `code_point` extends the grapheme before it (combining marks and the like): shown
/// alone, it would join the character in front of it.
[[nodiscard]] bool is_grapheme_extend(char32_t code_point);

/// Whether `code_point` shows as itself: false for controls, format characters, line and
/// paragraph separators, surrogates, private-use and unassigned code points.
[[nodiscard]] bool is_printable(char32_t code_point);

} // namespace tarvex_platform::text
