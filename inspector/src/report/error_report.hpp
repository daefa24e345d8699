#pragma once

#include "error/error.hpp"

#include <string>
#include <string_view>

namespace tarvex_inspector::report {

/// The text written to standard error for `error`: "Error: " and its message; when it has
/// causes, a blank line, "Caused by:" and the causes, one alone indented by four spaces,
/// several numbered from 0 (the number right-aligned in five columns, then ": ", the lines
/// after a cause's first indented by seven spaces). Ends with a line feed.
[[nodiscard]] std::string error_report(const tarvex_platform::Error& error);

/// The three lines written to standard output once discovery has succeeded.
[[nodiscard]] std::string found_lines(std::string_view ws, std::string_view url);

} // namespace tarvex_inspector::report
