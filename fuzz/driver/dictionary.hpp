#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_fuzz::driver {

/// Reads a dictionary in the AFL and libFuzzer format: one token a line, `name="text"` or
/// `"text"`, with `\\`, `\"` and `\xHH` escapes; blank lines and lines starting with `#` are
/// skipped. None when the file cannot be read or a line is malformed; `problem` then says
/// which line and why.
[[nodiscard]] std::optional<std::vector<std::string>>
read_dictionary(const std::filesystem::path& file, std::string& problem);

/// One token line's text, or none when it is malformed.
[[nodiscard]] std::optional<std::string> parse_dictionary_line(std::string_view line);

} // namespace tarvex_fuzz::driver
