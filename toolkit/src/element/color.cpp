#include "element/color.hpp"

#include <algorithm>
#include <cmath>

namespace tarvex_toolkit::element {

namespace {
float channel(double value) {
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
    lighter.a = a;
    return lighter;
}

Color Color::over(const Color& base) const {
    Color laid = base.mix(*this, a);
    laid.a = base.a;
    return laid;
}

double Color::luminance() const {
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

double contrast_ratio(const Color& one, const Color& other) {
    constexpr double kFlare = 0.05;
    const double a = one.luminance();
    const double b = other.luminance();
    return (std::max(a, b) + kFlare) / (std::min(a, b) + kFlare);
}

} // namespace tarvex_toolkit::element
