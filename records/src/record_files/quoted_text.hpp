#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvex_records::record_files {

/// `text` in double quotes as a source-code string literal shows it: `"` and `\` escaped with a
/// backslash, tab, carriage return, line feed and NUL as `\t`, `\r`, `\n`, `\0`, other control
/// characters as `\u{hex}`, and bytes that are not UTF-8 as `\x` and two hex digits. Messages
/// show names and paths this way so that odd characters in them stay visible.
[[nodiscard]] std::string quoted_text(std::string_view text);

/// The path's text, quoted as `quoted_text` does.
[[nodiscard]] std::string quoted_path(const std::filesystem::path& path);

} // namespace tarvex_records::record_files
