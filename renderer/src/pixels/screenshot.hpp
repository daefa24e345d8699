#pragma once

#include <cstdint>
#include <vector>

class QImage;

namespace tarvex_renderer::pixels {

/// A window's picture: bytes red, green, blue, alpha per pixel, premultiplied, rows from top
/// to bottom with no padding between them.
struct Screenshot {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
    bool operator==(const Screenshot&) const = default;
};

/// `image`'s pixels in a screenshot's layout; empty for a null image.
[[nodiscard]] Screenshot screenshot_of(const QImage& image);

} // namespace tarvex_renderer::pixels
