/*
 * Renders icon SVGs into transparent images with Qt and samples the alpha at chosen points, so a
 * shape is checked by where it has paint and where it has none. Points are given in the icon's own
 * 16 by 16 units and scaled when they are read. Repeated requests for one icon must also share a
 * single string.
 */
#include "widgets/icons/icon_set.hpp"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <gtest/gtest.h>

#include <vector>

namespace tarvex_ui::widgets::icons {
namespace {

constexpr int kScale = 4; // drawn at 64 px so anti-aliased edges do not blur the samples

QImage draw(Icon icon) {
    const std::string& svg = *icon_svg(icon);
    QSvgRenderer renderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
    EXPECT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.defaultSize(), QSize(16, 16));
    QImage image(16 * kScale, 16 * kScale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// The scaled position is cut to a whole pixel: x = 2.75 reads column 11 of 64. Coordinates must
// stay below 16 to fall inside the image.
int alpha_at(const QImage& image, double x, double y) {
    return image.pixelColor(static_cast<int>(x * kScale), static_cast<int>(y * kScale)).alpha();
}

TEST(IconSet, EachIconIsDrawnInTheShapeItNames) {
    struct Point {
        double x;
        double y;
    };
    struct Case {
        const char* name;
        Icon icon;
        std::vector<Point> painted;
        std::vector<Point> clear;
    };
    const std::vector<Case> cases{
        {"menu: three bars", Icon::Menu, {{8, 4}, {8, 8}, {8, 12}}, {{8, 6}, {8, 10}}},
        {"minimize: one bar", Icon::Minimize, {{8, 8}}, {{8, 4}, {8, 12}}},
        {"maximize: an empty square", Icon::Maximize, {{3, 8}, {8, 3}, {13, 8}}, {{8, 8}}},
        {"restore: two squares",
         Icon::Restore,
         {{2.75, 10}, {13.25, 6}, {8, 2.75}},
         {{6.75, 10}, {1, 1}}},
        {"close: a cross", Icon::Close, {{8, 8}, {4, 4}, {12, 4}}, {{8, 3}, {3, 8}}},
        {"eye: outline and pupil", Icon::Eye, {{8, 8}, {8, 3.5}}, {{8, 5}, {3, 3}}},
        {"eye struck through", Icon::EyeSlash, {{8, 8}, {3, 3}}, {{8, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = draw(c.icon);
        for (const Point& p : c.painted) {
            // Alpha from 32 to 128 fails both this check and the one for clear points, so a sample
            // must lie well inside a stroke or well away from it, not on a soft edge.
            EXPECT_GT(alpha_at(image, p.x, p.y), 128) << p.x << "," << p.y;
        }
        for (const Point& p : c.clear) {
            EXPECT_LT(alpha_at(image, p.x, p.y), 32) << p.x << "," << p.y;
        }
    }
}

TEST(IconSet, AnIconIsBuiltOnceAndShared) {
    const auto& first = icon_svg(Icon::Eye);
    // Addresses are compared because two separate builds would have equal text.
    EXPECT_EQ(first.get(), icon_svg(Icon::Eye).get());
    EXPECT_NE(first.get(), icon_svg(Icon::EyeSlash).get());
}

} // namespace
} // namespace tarvex_ui::widgets::icons
