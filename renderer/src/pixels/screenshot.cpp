#include "pixels/screenshot.hpp"

#include <QImage>

#include <algorithm>
#include <cstddef>

namespace tarvex_renderer::pixels {

Screenshot screenshot_of(const QImage& image) {
    if (image.isNull()) return {};
    // Qt's byte-ordered premultiplied format is exactly the layout asked for, on any endianness.
    const QImage bytes = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    Screenshot shot{.width = static_cast<std::uint32_t>(bytes.width()),
                    .height = static_cast<std::uint32_t>(bytes.height()),
                    .rgba = {}};
    const auto row = static_cast<std::size_t>(bytes.width()) * 4;
    shot.rgba.resize(row * static_cast<std::size_t>(bytes.height()));
    for (int y = 0; y < bytes.height(); ++y) {
        const uchar* line = bytes.constScanLine(y);
        std::copy(line, line + row, shot.rgba.begin() + static_cast<std::ptrdiff_t>(row * y));
    }
    return shot;
}

} // namespace tarvex_renderer::pixels
