/*
 * Builds and blends colours, returning computed channels through rgba so that its clamp holds them
 * in 0..1.
 */
#include "element/color.hpp"

#include <algorithm>
#include <cmath>

namespace tarvex_toolkit::element {

namespace {
float channel(double value) {
    // std::clamp would return NaN unchanged, as its comparisons are false for NaN, so it is caught
    // first.
    if (std::isnan(value)) return 0;
    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}
} // namespace

Color Color::rgba(double r, double g, double b, double a) {
    return {channel(r), channel(g), channel(b), channel(a)};
}

Color Color::from_hex(unsigned rgb) {
    constexpr double kMax = 255.0;
    return rgba(((rgb >> 16) & 0xff) / kMax, ((rgb >> 8) & 0xff) / kMax, (rgb & 0xff) / kMax, 1);
}

Color Color::scale_alpha(double factor) const { return rgba(r, g, b, a * factor); }

Color Color::mix(const Color& other, double amount) const {
    const double t = channel(amount);
    return rgba(r + (other.r - r) * t, g + (other.g - g) * t, b + (other.b - b) * t,
                a + (other.a - a) * t);
}

Color Color::lighten(double amount) const {
    Color lighter = mix(white(), amount);
    // mix also moves alpha towards white's 1: 0.5 at amount 0.5 would come out as 0.75.
    lighter.a = a;
    return lighter;
}

} // namespace tarvex_toolkit::element
