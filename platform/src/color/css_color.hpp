#pragma once

#include "error/error.hpp"

#include <string_view>

namespace tarvex_platform::color {

/// A colour as CSS text gives it: red, green and blue on the scale 0 to 255, as written (a
/// channel beyond the scale is kept, for the caller to clamp), alpha from 0 to 1.
struct CssColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    friend bool operator==(const CssColor&, const CssColor&) = default;
};

/// Reads a CSS colour text, letter case aside, white space around it allowed: a named colour
/// or `transparent`; `#rgb`, `#rgba`, `#rrggbb`, `#rrggbbaa`; `rgb()`/`rgba()` with numbers or
/// percentages, separated by commas or by spaces with the alpha after a `/`; `hsl()`/`hsla()`
/// with a hue in degrees (or `deg`, `rad`, `grad`, `turn`) and percentages. Fails, naming the
/// text, on anything else (`currentcolor` included, which has no value of its own).
[[nodiscard]] Result<CssColor> parse_css_color(std::string_view text);

} // namespace tarvex_platform::color
