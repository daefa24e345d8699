/*
 * Compares two colours by their luminances, with laid_over to flatten a translucent one
 * beforehand.
 */
#include "element/contrast.hpp"

#include <algorithm>
#include <cmath>

namespace tarvex_toolkit::element {

Color laid_over(const Color& top, const Color& base) {
    Color laid = base.mix(top, top.a);
    // mix has blended alpha too, so base's is put back.
    laid.a = base.a;
    return laid;
}

double luminance(const Color& color) {
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.r) + 0.7152 * linear(color.g) + 0.0722 * linear(color.b);
}

double contrast_ratio(const Color& one, const Color& other) {
    constexpr double kFlare = 0.05;
    const double a = luminance(one);
    const double b = luminance(other);
    // max and min make argument order irrelevant; kFlare keeps the divisor above zero for black.
    return (std::max(a, b) + kFlare) / (std::min(a, b) + kFlare);
}

} // namespace tarvex_toolkit::element
