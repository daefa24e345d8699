#include "widgets/terminal_pane/paragraph.hpp"

#include <algorithm>
#include <cmath>

namespace tarvex_ui::widgets::terminal_pane {

tarvex_toolkit::canvas::ParagraphStyle paragraph_style(const TerminalLook& look) {
    return {.font = look.font,
            .size = terminal_pixel_size(look),
            .line_height = std::max(1.0f, look.line_height),
            // A character grid: ligatures would merge the characters of map and box drawings.
            .shaping = tarvex_toolkit::canvas::Shaping::Simple};
}

float terminal_pixel_size(const TerminalLook& look) {
    // Whole pixels: measuring and laying out must pick the very same face size.
    return std::max(1.0f, std::round(look.font_size));
}

float measure_char_width(const TerminalLook& look) {
    return tarvex_toolkit::canvas::character_width(paragraph_style(look));
}

} // namespace tarvex_ui::widgets::terminal_pane
