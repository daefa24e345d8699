#pragma once

#include "canvas/paragraph.hpp"
#include "widgets/terminal_pane/terminal_look.hpp"

namespace tarvex_ui::widgets::terminal_pane {

/// One terminal row laid out as a wrapped paragraph of its spans.
using TerminalParagraph = tarvex_toolkit::canvas::Paragraph;

/// What terminal rows are laid out and drawn in.
[[nodiscard]] tarvex_toolkit::canvas::ParagraphStyle paragraph_style(const TerminalLook& look);
/// The pixel size of the terminal font.
[[nodiscard]] float terminal_pixel_size(const TerminalLook& look);
/// Width of one character of the terminal font, measured over a hundred "0".
[[nodiscard]] float measure_char_width(const TerminalLook& look);

} // namespace tarvex_ui::widgets::terminal_pane
