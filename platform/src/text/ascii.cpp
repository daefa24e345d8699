/*
 * Folds, compares and trims text by ASCII rules alone, byte by byte and independent of the locale.
 */
#include "text/ascii.hpp"

#include <algorithm>

namespace tarvex_platform::text {

std::string to_ascii_lowercase(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](char c) { return to_ascii_lowercase(c); });
    return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](char x, char y) { return to_ascii_lowercase(x) == to_ascii_lowercase(y); });
}

std::string_view trim_ascii_white_space(std::string_view text) {
    // The emptiness test must come first, as `front` needs a byte; text of only white space ends
    // up empty here.
    while (!text.empty() && is_ascii_white_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_ascii_white_space(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace tarvex_platform::text
