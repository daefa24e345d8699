#pragma once

#include "element/color.hpp"
#include "palette/theme_palette.hpp"

#include <memory>

namespace tarvex_widgets::render {

/// The colours script Markdown is drawn in, derived from the terminal's palette by the GUI's
/// appearance publisher.
struct MarkdownPalette {
    tarvex_toolkit::element::Color text = tarvex_toolkit::element::Color::from_hex(0xCCCCCC);
    tarvex_toolkit::element::Color link = tarvex_toolkit::element::Color::from_hex(0x78C8E6);
    tarvex_toolkit::element::Color link_chip =
        tarvex_toolkit::element::Color::rgba(120 / 255.0, 200 / 255.0, 230 / 255.0, 0.14);
    tarvex_toolkit::element::Color code_background =
        tarvex_toolkit::element::Color::from_hex(0x222222);
    tarvex_toolkit::element::Color code_text = tarvex_toolkit::element::Color::from_hex(0xD0D0D0);
};

/// The palette of a terminal palette: its foreground as text; its accent, else mostly ANSI
/// cyan, for links; dark code panels tinted by its background and foreground.
[[nodiscard]] MarkdownPalette
markdown_palette_from(const tarvex_theme::palette::ThemePalette& palette);

/// The current palette; the defaults until the first publish. Lock-free.
[[nodiscard]] std::shared_ptr<const MarkdownPalette> current_markdown_palette();

void publish_markdown_palette(MarkdownPalette palette);

} // namespace tarvex_widgets::render
