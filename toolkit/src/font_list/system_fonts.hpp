#pragma once

#include <string>
#include <vector>

namespace tarvex_toolkit::font_list {

/// The font families installed for this program (embedded ones included), sorted as the font
/// database lists them. Safe off the GUI thread once the application object exists.
[[nodiscard]] std::vector<std::string> system_font_families();

/// The fixed-pitch families among them, sorted by their bytes, each once. Safe off the GUI
/// thread as well.
[[nodiscard]] std::vector<std::string> monospaced_font_families();

} // namespace tarvex_toolkit::font_list
