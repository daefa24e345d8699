#pragma once

#include "element/color.hpp"
#include "element/style.hpp"
#include "terminal_text/color.hpp"

#include <cstdint>
#include <functional>
#include <optional>

namespace tarvex_ui::widgets::terminal_pane {

/// Turns a run's colour reference into a colour of the current palette.
using ResolveColor =
    std::function<tarvex_toolkit::element::Color(const tarvex_records::terminal_text::Color&)>;

/// What terminal panes are drawn with, taken from the appearance settings by the view.
struct TerminalLook {
    tarvex_toolkit::element::Font font = tarvex_toolkit::element::Font::with_family("Geist Mono");
    float font_size = 14;
    /// Height of one visual line, in pixels.
    float line_height = 18;
    /// Wrap at this many characters when the pane is wider.
    std::optional<std::uint16_t> line_length;
    /// Raised whenever anything above or the palette changes; keys every cache.
    std::uint64_t generation = 0;
    ResolveColor resolve;
    tarvex_toolkit::element::Color selection =
        tarvex_toolkit::element::Color::rgb(0.24, 0.24, 0.24);
    /// The rule between a scrolled-back view and the live strip.
    tarvex_toolkit::element::Color divider = tarvex_toolkit::element::Color::rgba(1, 1, 1, 0.35);
};

} // namespace tarvex_ui::widgets::terminal_pane
