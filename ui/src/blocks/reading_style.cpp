#include "blocks/reading_style.hpp"

namespace tarvex_ui::blocks {

const tarvex_toolkit::markdown::Style& reading_markdown_style() {
    using tarvex_toolkit::element::Color;
    static const tarvex_toolkit::markdown::Style kStyle = [] {
        tarvex_toolkit::markdown::Style style;
        style.link_color = Color::from_hex(0x5865F2);
        style.inline_code_color = Color::white();
        style.inline_code_highlight = Color::from_hex(0x111111);
        style.inline_code_radius = 4;
        return style;
    }();
    return kStyle;
}

} // namespace tarvex_ui::blocks
