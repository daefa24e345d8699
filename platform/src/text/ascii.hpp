#pragma once

#include <string>
#include <string_view>

namespace tarvex_platform::text {

/// `c` with A-Z mapped to a-z; every other byte, UTF-8 included, unchanged.
[[nodiscard]] constexpr char to_ascii_lowercase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// `text` with A-Z mapped to a-z and every other byte unchanged, so UTF-8 stays valid.
[[nodiscard]] std::string to_ascii_lowercase(std::string_view text);

/// Whether the two texts are equal once A-Z are folded to a-z; other bytes must match exactly.
[[nodiscard]] bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

/// Whether `c` is a space, tab, carriage return or line feed.
[[nodiscard]] constexpr bool is_ascii_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/// `text` without leading and trailing `is_ascii_white_space` bytes. The result views `text`.
[[nodiscard]] std::string_view trim_ascii_white_space(std::string_view text);

} // namespace tarvex_platform::text
