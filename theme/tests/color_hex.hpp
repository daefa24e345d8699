#pragma once

#include "element/color.hpp"

#include <cmath>
#include <cstdint>

namespace tarvex_theme::testing {

/// 0xRRGGBB with each channel rounded to the nearest 8-bit value; alpha is ignored.
inline std::uint32_t rgb_hex(const tarvex_toolkit::element::Color& color) {
    const auto byte = [](float channel) {
        return static_cast<std::uint32_t>(std::lround(channel * 255.0));
    };
    return byte(color.r) << 16 | byte(color.g) << 8 | byte(color.b);
}

} // namespace tarvex_theme::testing
