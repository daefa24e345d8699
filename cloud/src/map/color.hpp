#pragma once

#include <optional>
#include <string_view>

namespace tarvex_cloud::map {

/// A colour as the GUI draws it: four channels from 0 to 1.
struct RgbaColor {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 1;

    friend bool operator==(const RgbaColor&, const RgbaColor&) = default;
};

/// The one reading of the colour texts of map records (and of theme overrides and script
/// widgets): a CSS colour with red, green and blue rounded to whole steps of 1/255 (clamped)
/// and alpha rounded to hundredths. None for the empty text or one that is no colour; each
/// caller decides what none means.
[[nodiscard]] std::optional<RgbaColor> parse_color(std::string_view text);

} // namespace tarvex_cloud::map
