#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvex_widgets::markdown_links {

/// Rewrites every command autolink of `source` ("<go north>": raw HTML that is a bare open
/// tag, possibly with attribute names, and holds no line break, quote, slash, "<", "=" or ">"
/// inside) into the explicit link "[go north](<go north>)", so a click sends the command.
/// Code spans and blocks, metadata blocks, escapes and real autolinks are left alone; so is
/// everything around a rewritten run, byte for byte. None when nothing is rewritten (a source
/// without "<" is not even parsed).
[[nodiscard]] std::optional<std::string> expand_command_autolinks(std::string_view source);

} // namespace tarvex_widgets::markdown_links
