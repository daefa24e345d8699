#pragma once

#include "element/element.hpp"

#include <string>

namespace tarvex_ui::blocks {

/// The title a page opens with.
[[nodiscard]] tarvex_toolkit::element::Text page_header(std::string title);

/// The heading of a part of a page, smaller than its title.
[[nodiscard]] tarvex_toolkit::element::Text section_heading(std::string text);

} // namespace tarvex_ui::blocks
