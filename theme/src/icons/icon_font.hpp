#pragma once

#include <string>
#include <string_view>

// Glyphs of the embedded icon font that the views draw, by code point; each is named after
// the glyph's own name in the font.
namespace tarvex_theme::icons {

inline constexpr std::string_view kIconFontFamily = "bootstrap-icons";

inline constexpr char32_t kArrowClockwise = 0xF116;
inline constexpr char32_t kArrowCounterclockwise = 0xF117;
inline constexpr char32_t kArrowRepeat = 0xF130;
inline constexpr char32_t kAt = 0xF152;
inline constexpr char32_t kBoundingBox = 0xF1B6;
inline constexpr char32_t kChevronDown = 0xF282;
inline constexpr char32_t kChevronRight = 0xF285;
inline constexpr char32_t kChevronUp = 0xF286;
inline constexpr char32_t kCloudCheck = 0xF299;
inline constexpr char32_t kCloudUpload = 0xF2C0;
inline constexpr char32_t kCursor = 0xF2E3;
inline constexpr char32_t kExclamationTriangle = 0xF33B;
inline constexpr char32_t kFolderPlus = 0xF3D3;
inline constexpr char32_t kFonts = 0xF3DA;
inline constexpr char32_t kLightning = 0xF46F;
inline constexpr char32_t kLockFill = 0xF47A;
inline constexpr char32_t kPencil = 0xF4CB;
inline constexpr char32_t kPersonDash = 0xF4D9;
inline constexpr char32_t kPlusSquare = 0xF4FD;
inline constexpr char32_t kSearch = 0xF52A;
inline constexpr char32_t kSlashCircle = 0xF567;
inline constexpr char32_t kToggleOff = 0xF5D5;
inline constexpr char32_t kToggleOn = 0xF5D6;
inline constexpr char32_t kUnlock = 0xF600;
inline constexpr char32_t kPlusLg = 0xF64D;
inline constexpr char32_t kDpad = 0xF687;
inline constexpr char32_t kCrosshair = 0xF769;
inline constexpr char32_t kTrash3 = 0xF78B;
inline constexpr char32_t kDatabase = 0xF8C4;

/// The UTF-8 text of one glyph, for a text element set in `kIconFontFamily`.
[[nodiscard]] std::string icon_text(char32_t code_point);

} // namespace tarvex_theme::icons
