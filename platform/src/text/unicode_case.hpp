#pragma once

#include <string>
#include <string_view>

namespace tarvex_platform::text {

/// `text` upper-cased with the full Unicode mapping of the root locale (ß becomes SS, é É);
/// ill-formed UTF-8 is first replaced by U+FFFD.
[[nodiscard]] std::string to_unicode_uppercase(std::string_view text);

} // namespace tarvex_platform::text
