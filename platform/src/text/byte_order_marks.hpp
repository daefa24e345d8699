#pragma once

#include <string_view>

namespace tarvex_platform::text {

/// The byte order marks that may begin a text and name its encoding.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
inline constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";
inline constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";

} // namespace tarvex_platform::text
