#pragma once

#include "element/color.hpp"

namespace tarvex_toolkit::element {

/// `top` laid over `base` (straight alpha), with `base`'s alpha.
[[nodiscard]] Color laid_over(const Color& top, const Color& base);

/// Relative luminance of the sRGB channels: 0 for black, 1 for white; alpha is ignored.
[[nodiscard]] double luminance(const Color& color);

/// How far apart two colours read, from 1 (the same) to 21 (black and white): the lighter
/// luminance plus 0.05 over the darker plus 0.05. Lay translucent colours over their surface
/// first.
[[nodiscard]] double contrast_ratio(const Color& one, const Color& other);

} // namespace tarvex_toolkit::element
