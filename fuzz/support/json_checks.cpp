/*
 * Checks that an error message ends in a position that exists in the text it is about. The line
 * and column are read back out of the message's own words, then the text is walked to the named
 * line and the column is measured against its length in bytes. A mismatch aborts the run.
 */
#include "support/json_checks.hpp"

#include "support/check.hpp"

#include <charconv>
#include <optional>

namespace tarvex_fuzz {
namespace {

std::optional<std::size_t> number_after(std::string_view text, std::string_view label) {
    // The last match counts, so the same words earlier in the message do not mislead the search.
    const std::size_t at = text.rfind(label);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view digits = text.substr(at + label.size());
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end == digits.data()) return std::nullopt;
    return value;
}

} // namespace

void require_position_inside(const tarvex_platform::Error& error, std::string_view text) {
    const std::string& message = error.message();
    const std::optional<std::size_t> line = number_after(message, " at line ");
    const std::optional<std::size_t> column = number_after(message, " column ");
    if (!line || !column || !message.ends_with(std::to_string(*column))) {
        fail(std::source_location::current(), "error without a position: {}", message);
    }
    std::size_t line_start = 0;
    for (std::size_t at = 1; at < *line; ++at) {
        const std::size_t line_feed = text.find('\n', line_start);
        if (line_feed == std::string_view::npos) {
            fail(std::source_location::current(), "error names line {} of {} lines: {}", *line, at,
                 message);
        }
        line_start = line_feed + 1;
    }
    const std::size_t line_length = std::min(text.find('\n', line_start), text.size()) - line_start;
    if (*line == 0 || *column > line_length) {
        fail(std::source_location::current(),
             "error names column {} of line {}, which holds {} bytes: {}", *column, *line,
             line_length, message);
    }
}

} // namespace tarvex_fuzz
