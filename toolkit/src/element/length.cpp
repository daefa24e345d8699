#include "element/length.hpp"

#include <algorithm>
#include <cmath>

namespace tarvex_toolkit::element {

namespace {
// Qt keeps widget sizes in ints and caps them at QWIDGETSIZE_MAX; stay well inside.
constexpr double kLargestPixels = 1 << 24;
} // namespace

float sanitize_pixels(double pixels, float fallback) {
    if (!std::isfinite(pixels)) return fallback;
    if (pixels < 0) return 0;
    if (pixels > kLargestPixels) return static_cast<float>(kLargestPixels);
    return static_cast<float>(pixels);
}

float sanitize_number(double value, float fallback) {
    if (!std::isfinite(value)) return fallback;
    return static_cast<float>(std::clamp(value, -kLargestPixels, kLargestPixels));
}

Length Length::fixed(double pixels) {
    if (!std::isfinite(pixels)) return shrink();
    return Length(Kind::Fixed, sanitize_pixels(pixels));
}

} // namespace tarvex_toolkit::element
