#pragma once

#include <string>
#include <string_view>

namespace tarvex_platform::text {

/// `bytes` as UTF-8 text, decoded as the character set `charset` names (an IANA name or alias,
/// any letter case), as HTTP bodies are: a byte-order mark selects UTF-8 or UTF-16 instead and
/// is dropped; an empty or unknown name means UTF-8; bytes that do not decode become U+FFFD.
[[nodiscard]] std::string decode_to_utf8(std::string_view bytes, std::string_view charset);

/// The `charset` parameter of a Content-Type value (`text/plain; charset="utf-8"`), unquoted;
/// empty when there is none.
[[nodiscard]] std::string charset_of_content_type(std::string_view content_type);

} // namespace tarvex_platform::text
