/*
 * Holds the sizes, fonts and colours a markdown view is drawn with, as plain values that can be
 * copied and compared. `Settings` carries the measures tied to the text size and `Style` the rest.
 */
#pragma once

#include "element/style.hpp"

namespace tarvex_toolkit::markdown {

/// Sizes derived from the text size: headings 2, 1.75, 1.5, 1.25, 1, 1 times it, code 0.75
/// times, and 0.875 times between blocks.
struct Settings {
    // The defaults are the ratios applied to 16: 16 × 1.75 = 28 for a second-level heading, 16 ×
    // 0.875 = 14 between blocks. Setting this field alone leaves the other sizes as they were.
    float text_size = 16;
    float heading_sizes[6] = {32, 28, 24, 20, 16, 16};
    float code_size = 12;
    float spacing = 14;

    static Settings with_text_size(double size);
    bool operator==(const Settings&) const = default;
};

struct Style {
    element::Font text_font;
    element::Font code_font = element::Font::with_family("monospace");
    element::Color inline_code_color = element::Color::from_hex(0xe8e8e8);
    // White at low opacity, so it lightens whatever lies behind it.
    element::Background inline_code_highlight = element::Color::rgba(1, 1, 1, 0.08);
    float inline_code_radius = 3;
    float inline_code_padding = 2;
    element::Color link_color = element::Color::from_hex(0x6cb6ff);
    element::Color table_separator = element::Color::rgba(1, 1, 1, 0.15);
    element::ContainerStyle code_block{.text_color = std::nullopt,
                                       .background = element::Color::rgba(1, 1, 1, 0.05),
                                       .border = {.color = element::Color::transparent(),
                                                  .width = 0,
                                                  .radius = element::Radius::all(4)},
                                       .shadow = {},
                                       .snap = false};
    // Compares every field, so a field added later counts as well.
    bool operator==(const Style&) const = default;
};

} // namespace tarvex_toolkit::markdown
