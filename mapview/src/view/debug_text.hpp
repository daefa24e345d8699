#pragma once

#include "element/geometry.hpp"

#include <string>

namespace tarvex_mapview::view {

/// `TARVEX_MAP_DEBUG` is set (to anything); read at each call.
[[nodiscard]] bool map_debug_enabled();
/// Writes `line` and a line feed to standard error.
void map_debug_write(const std::string& line);

/// The shortest text that reads back as `value`: 40, 0.5.
[[nodiscard]] std::string short_number(float value);
/// The same, whole numbers with one decimal: 40.0, 0.5.
[[nodiscard]] std::string record_number(float value);
/// "Vector { x: -3.0, y: 4.5 }".
[[nodiscard]] std::string vector_text(tarvex_toolkit::element::Vector vector);
/// "Rectangle { x: 0.0, y: 0.0, width: 320.0, height: 240.0 }".
[[nodiscard]] std::string rectangle_text(const tarvex_toolkit::element::Rectangle& rect);

} // namespace tarvex_mapview::view
