#pragma once

#include "error/error.hpp"

#include <string>
#include <string_view>

namespace tarvex_platform::text {

/// UTF-16 of `text`; fails on the first ill-formed UTF-8 sequence, naming its byte offset.
[[nodiscard]] Result<std::u16string> utf8_to_utf16(std::string_view text);

/// UTF-16 of `text`, each ill-formed UTF-8 subpart becoming U+FFFD.
[[nodiscard]] std::u16string utf8_to_utf16_lossy(std::string_view text);

/// UTF-8 of `text`; fails on the first unpaired surrogate, naming its index in code units.
[[nodiscard]] Result<std::string> utf16_to_utf8(std::u16string_view text);

/// UTF-8 of `text`, each unpaired surrogate becoming U+FFFD.
[[nodiscard]] std::string utf16_to_utf8_lossy(std::u16string_view text);

/// WTF-8 of `text`: UTF-8, except that an unpaired surrogate keeps its own three-byte form, so
/// any UTF-16 string (a Windows file name, say) survives the trip through `wtf8_to_utf16`.
/// Well-formed UTF-16 gives exactly its UTF-8.
[[nodiscard]] std::string utf16_to_wtf8(std::u16string_view text);

/// UTF-16 of WTF-8 `text`. Surrogates encoded one by one become those code units, so a pair
/// written as two three-byte forms joins back into that pair. Fails on any other ill-formed
/// sequence, naming its byte offset.
[[nodiscard]] Result<std::u16string> wtf8_to_utf16(std::string_view text);

} // namespace tarvex_platform::text
