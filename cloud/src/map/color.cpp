#include "map/color.hpp"

#include "color/css_color.hpp"

#include <algorithm>
#include <cmath>

namespace tarvex_cloud::map {
namespace {

constexpr double kChannelSteps = 255;
constexpr double kAlphaSteps = 100;

// Halves round away from zero; a value that is no number counts as 0.
float channel(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<float>(std::clamp(std::round(value), 0.0, kChannelSteps) / kChannelSteps);
}

} // namespace

std::optional<RgbaColor> parse_color(std::string_view text) {
    if (text.empty()) return std::nullopt;
    auto parsed = tarvex_platform::color::parse_css_color(text);
    if (!parsed) return std::nullopt;
    return RgbaColor{channel(parsed->red), channel(parsed->green), channel(parsed->blue),
                     static_cast<float>(std::round(parsed->alpha * kAlphaSteps) / kAlphaSteps)};
}

} // namespace tarvex_cloud::map
