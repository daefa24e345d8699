#pragma once

#include "session/connection/vt_parser.hpp"
#include "terminal_text/color.hpp"

#include <optional>
#include <span>

namespace tarvex_core::session::connection {

using tarvex_records::terminal_text::Color;
using tarvex_records::terminal_text::Style;

/// Colour `index` of the 256-colour palette: 0-7 the ANSI colours, 8-15 the same in bold,
/// 16-231 the xterm colour cube, 232-255 the xterm grey ramp; larger indexes count as 255.
[[nodiscard]] Color palette_color(unsigned index);

/// `style` after the SGR (select graphic rendition) parameters `items`: resets, bold, the
/// 8/16 ANSI colours, 256-colour and true-colour forms written with ";" or ":". Attributes
/// this client does not draw (underline, italic, blink ...) are skipped. Nothing when the
/// parameters hold a marker such as "?": the sequence is not an SGR then.
[[nodiscard]] std::optional<Style> apply_sgr(const Style& style, std::span<const CsiItem> items);

/// Applies SGR parameters written with ";" alone to `style`, as `apply_sgr` reads them:
/// `values` holds each parameter, `kEmptySgrValue` for an empty one.
void apply_sgr_values(Style& style, std::span<const int> values);

} // namespace tarvex_core::session::connection
