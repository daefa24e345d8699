#pragma once

// For GUI tests: what a grabbed picture shows as background and as text, to weigh how well the
// text reads.

#include "element/color.hpp"
#include "element/contrast.hpp"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>

namespace tarvex_testing {

struct PictureColours {
    tarvex_toolkit::element::Color background{};
    tarvex_toolkit::element::Color ink{}; ///< the pixel that stands out most from the background
    double contrast = 1;
};

inline tarvex_toolkit::element::Color element_color(QColor colour) {
    return tarvex_toolkit::element::Color::rgba(colour.redF(), colour.greenF(), colour.blueF(), 1);
}

/// The commonest colour of `area` as the background, and the pixel farthest from it as the ink:
/// glyph stems cover whole pixels, so the ink is the text's own colour.
inline PictureColours picture_colours(const QImage& picture, QRect area) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    area = area.intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb commonest = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            commonest = it.key();
        }
    }
    PictureColours colours{.background = element_color(QColor(commonest))};
    colours.ink = colours.background;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const auto pixel = element_color(QColor(it.key()));
        const double contrast = tarvex_toolkit::element::contrast_ratio(pixel, colours.background);
        if (contrast > colours.contrast) {
            colours.contrast = contrast;
            colours.ink = pixel;
        }
    }
    return colours;
}

} // namespace tarvex_testing
