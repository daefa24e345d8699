#pragma once

#include <string>
#include <string_view>

namespace tarvex_platform::text {

/// "%" followed by two hexadecimal digits becomes that byte; any other "%" stays as it is.
/// The result may hold any bytes, invalid UTF-8 included: callers check what they need.
[[nodiscard]] std::string percent_decode(std::string_view text);

} // namespace tarvex_platform::text
