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
    constexpr std::string_view kWhiteSpace = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

} // namespace tarvex_platform::text
