#pragma once

#include <string_view>

namespace tarvex_ui::windows::settings::licenses {

/// The notices and licence terms of the fonts, icons and libraries built into the program, as
/// one markdown document held in the program image.
[[nodiscard]] std::string_view license_notices();

} // namespace tarvex_ui::windows::settings::licenses
