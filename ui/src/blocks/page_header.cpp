#include "blocks/page_header.hpp"

#include "look/metrics.hpp"

namespace tarvex_ui::blocks {

namespace element = tarvex_toolkit::element;

element::Text page_header(std::string title) {
    return element::text(std::move(title)).size(tarvex_theme::look::kTitleTextSize);
}

element::Text section_heading(std::string text) {
    return element::text(std::move(text)).size(tarvex_theme::look::kSubheadingTextSize);
}

} // namespace tarvex_ui::blocks
