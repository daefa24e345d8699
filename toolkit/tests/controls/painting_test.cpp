/*
 * Checks the painting of boxes and shadows by reading back paths, gradient stops and single pixels
 * of images drawn in memory. The early tests compare against values worked out by hand for radii,
 * borders, gradients and shadow falloff. The later ones compare two renderings that must agree
 * pixel for pixel: a tall shadow with its transposed wide one, and a box painted in parts with the
 * same box painted as one path. No widget or window is involved.
 */
#include "controls/painting.hpp"

#include "controls/shadow.hpp"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTransform>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_toolkit::controls {
namespace {

using namespace element;

// NaN is unequal even to itself, so the expected radii hold the 0 it is turned into.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

/// `border` and a white background painted over a clear 40 by 40 image.
QImage box(const Border& border, QSize size = {40, 40}) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size holds uninitialised pixels, so it has to be cleared before the
    // corner alphas mean anything.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint_box(painter, QRectF(QPointF(), size), Background(Color::white()), border);
    return image;
}

TEST(BoxRadii, AreLimitedToHalfTheBoxAndAFittingSquareIsACircle) {
    struct Case {
        std::string name;
        QRectF bounds;
        Radius radius;
        Radius fitted;
    };
    // Each corner is limited by itself to half the shorter side, without scaling the others: in a
    // 40 by 40 box the limit is 20, so {4, 0, 30, 2} becomes {4, 0, 20, 2}. In a 40 by 20 box the
    // limit is 10.
    const std::vector<Case> cases = {
        {"none", {0, 0, 40, 40}, {}, {}},
        {"a circle's", {0, 0, 40, 40}, Radius::all(25), Radius::all(20)},
        {"cut to the short side", {0, 0, 40, 20}, Radius::all(20), Radius::all(10)},
        {"each corner its own", {0, 0, 40, 40}, {4, 0, 30, 2}, {4, 0, 20, 2}},
        {"negative or not a number", {0, 0, 40, 40}, {-3, kNaN, 5, 0}, {0, 0, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fitted_radius(c.bounds, c.radius), c.fitted);
    }
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, 40, 40));
    // Path equality compares the elements, so the square must yield the very path addEllipse
    // builds. The 40 by 20 box keeps straight runs between its round ends, which changes the
    // number of elements.
    EXPECT_EQ(rounded_rect(QRectF(0, 0, 40, 40), Radius::all(20)), circle);
    EXPECT_NE(rounded_rect(QRectF(0, 0, 40, 20), Radius::all(20)).elementCount(),
              circle.elementCount());
}

TEST(BoxBorder, IsAtMostHalfTheBoxAndCutToTheRoundedOutlineWhereItsCornersComeOutSquare) {
    const Color red = Color::rgb(1, 0, 0);
    // A radius under half the width is stroked square; the rounded fill's corner cuts it.
    const QImage masked = box({.color = red, .width = 8, .radius = Radius::all(3)});
    EXPECT_LT(masked.pixelColor(0, 0).alpha(), 128) << "the corner sticks out of the fill";
    EXPECT_EQ(masked.pixelColor(20, 1), QColor(255, 0, 0));
    EXPECT_EQ(masked.pixelColor(20, 20), QColor(255, 255, 255));
    // Large radii stay rounded and square corners square: no cut.
    const QImage plain = box({.color = red, .width = 8, .radius = {10, 0, 10, 0}});
    // The second radius belongs to the top right corner. It is 0 here, so pixel (39, 0) is full
    // border colour while the rounded top left corner stays mostly clear.
    EXPECT_EQ(plain.pixelColor(39, 0), QColor(255, 0, 0));
    EXPECT_LT(plain.pixelColor(0, 0).alpha(), 128);
    // Wider than half the box: the whole box is border.
    const QImage wide = box({.color = red, .width = 30, .radius = {}}, {40, 20});
    // Half the short side is 10, so borders coming from the top and the bottom meet at row 10 and
    // leave no white, although 30 was asked for.
    EXPECT_EQ(wide.pixelColor(20, 10), QColor(255, 0, 0));
}

TEST(BoxGradient, RunsOverTheLargerProjectionWithItsStopsClamped) {
    const QRectF bounds(0, 0, 100, 50);
    LinearGradient diagonal{.angle = static_cast<float>(M_PI / 4), .stops = {}};
    diagonal.add_stop(0, Color::black()).add_stop(1, Color::white());
    const QBrush brush = brush_for(Background(diagonal), bounds);
    // gradient() is null for a brush that holds no gradient, which the assertion below catches
    // before the pointer is used.
    const auto* linear = static_cast<const QLinearGradient*>(brush.gradient());
    ASSERT_NE(linear, nullptr);
    // Half its length is the larger of the two half sides on the line: 50 cos 45°.
    const QPointF along = linear->finalStop() - linear->start();
    // The half sides are 50 and 25; at 45 degrees they project to about 35.4 and 17.7. The larger
    // one counts, so the whole line is about 70.7 long.
    EXPECT_NEAR(std::hypot(along.x(), along.y()), 2 * 50 * std::cos(M_PI / 4), 1e-3);

    EXPECT_EQ(gradient_stops({}), (QGradientStops{{0.0, QColor(0, 0, 0)}})) << "no stop";
    const QGradientStops clamped =
        gradient_stops({{-0.5F, Color::white()}, {2, Color::black()}, {kNaN, Color::rgb(1, 0, 0)}});
    // Three stops become two: -0.5 and NaN both land on 0, where the later red replaces the white,
    // and 2 lands on 1.
    ASSERT_EQ(clamped.size(), 2);
    EXPECT_EQ(clamped[0], (QGradientStop{0.0, QColor(255, 0, 0)})) << "NaN acts as 0";
    EXPECT_EQ(clamped[1], (QGradientStop{1.0, QColor(0, 0, 0)}));
}

TEST(BoxShadow, FallsOffFromHalfAtTheEdgeToNothingABlurAway) {
    const Shadow soft{.color = Color::black(), .offset = {}, .blur = 10};
    // The area is the box moved by the offset and grown by the blur on each side. In the second
    // case x is 3 - 4 = -1, y is -5 - 4 = -9, and each side is 10 + 2 * 4 = 18.
    EXPECT_EQ(shadow_area({20, 20}, soft), QRect(-10, -10, 40, 40));
    EXPECT_EQ(shadow_area({10, 10}, {.color = Color::black(), .offset = {3, -5}, .blur = 4}),
              QRect(-1, -9, 18, 18));
    const QImage image = shadow_image({20, 20}, {}, soft, 1);
    ASSERT_EQ(image.size(), QSize(40, 40));
    // The box's left edge is image column 10.
    EXPECT_NEAR(image.pixelColor(10, 20).alpha(), 128, 1);
    // Column 5 lies halfway through the outer blur, so it must be fainter than the edge but not
    // yet clear; column 0 is a full blur away.
    EXPECT_GT(image.pixelColor(5, 20).alpha(), 0);
    EXPECT_LT(image.pixelColor(5, 20).alpha(), 128);
    EXPECT_EQ(image.pixelColor(0, 20).alpha(), 0);
    // No blur: a hard edge, the colour's whole alpha inside.
    const QImage hard = shadow_image(
        {20, 20}, {}, {.color = Color::rgba(0, 0, 0, 0.5), .offset = {4, 4}, .blur = 0}, 1);
    // Without blur the image is just the box's 20 by 20; the offset moves the shadow's area and
    // adds nothing to the image. Alpha 0.5 of 255 rounds to 128.
    ASSERT_EQ(hard.size(), QSize(20, 20));
    EXPECT_EQ(hard.pixelColor(10, 10).alpha(), 128);
    EXPECT_TRUE(
        shadow_image({20, 20}, {}, {.color = Color::transparent(), .blur = 10}, 1).isNull());
}

// A tall panel's shadow is its wide twin's turned a quarter, pixel for pixel: the rows
// between the corners, worked out once per half, match the columns worked out one by one.
TEST(BoxShadow, ATallBoxsShadowIsItsWideTwinsTransposed) {
    const Shadow soft{.color = Color::rgba(0.1, 0.2, 0.3, 0.6), .offset = {}, .blur = 12};
    for (const qreal ratio : {1.0, 1.5}) {
        SCOPED_TRACE(ratio);
        const QImage tall = shadow_image({60, 300}, Radius::all(9), soft, ratio);
        const QImage wide = shadow_image({300, 60}, Radius::all(9), soft, ratio);
        // The loop reads the wide image with swapped coordinates, so sizes that did not match
        // would send it outside the image.
        ASSERT_EQ(tall.size(), wide.size().transposed());
        int differing = 0;
        for (int y = 0; y < tall.height(); ++y) {
            for (int x = 0; x < tall.width(); ++x) {
                // Mismatches are counted and checked once after the loops, which gives one failure
                // with a total instead of one per pixel.
                if (tall.pixel(x, y) != wide.pixel(y, x)) ++differing;
            }
        }
        EXPECT_EQ(differing, 0);
        // Under the box the shadow shows, beyond the blur it is gone.
        EXPECT_GT(tall.pixelColor(tall.width() / 2, tall.height() / 2).alpha(), 0);
        EXPECT_EQ(tall.pixelColor(0, tall.height() / 2).alpha(), 0);
    }
}

// A large box is painted in parts; every pixel must be the one the whole path gives, over a
// background that shows what a translucent colour or a second coat would change.
TEST(BoxInParts, PaintsThePixelsOfTheWholePath) {
    struct Case {
        std::string name;
        QSizeF size;
        Radius radius;
        float border;
        QTransform transform;
    };
    // The cases vary how edges meet the pixel grid. Scaled by 1.5, the box at (4, 6) of 96 by 64
    // starts at (6, 9) and measures 144 by 96, all whole pixels. In the last case the box runs
    // from x = 4.25 to 124.75, so both its sides cut through pixels.
    const std::vector<Case> cases = {
        {"square, no border", {120, 80}, {}, 0, {}},
        {"rounded, a one-pixel border", {200, 90}, Radius::all(6), 1, {}},
        {"each corner its own, a thick border", {160, 120}, {3, 0, 17.5F, 9}, 4, {}},
        {"a radius under the border's width", {100, 100}, Radius::all(2), 5, {}},
        {"round ends", {200, 60}, Radius::all(30), 2, {}},
        {"moved by whole pixels", {150, 70}, Radius::all(8), 1, QTransform::fromTranslate(7, 3)},
        {"twice the pixels", {120, 64}, Radius::all(5), 1, QTransform::fromScale(2, 2)},
        {"one and a half times, on whole pixels",
         {96, 64},
         Radius::all(6),
         2,
         QTransform::fromScale(1.5, 1.5)},
        {"off the pixels", {120.5, 80}, Radius::all(6), 1, QTransform::fromTranslate(0.25, 0)},
    };
    LinearGradient gradient{.angle = 0.7F, .stops = {}};
    gradient.add_stop(0, Color::rgba(0.1, 0.5, 0.9, 0.8)).add_stop(1, Color::rgb(0.9, 0.3, 0.1));
    // A box with no fill at all is covered too. The solid fill is translucent and the gradient
    // partly so, which makes an overlap of two parts visible as a darker or denser pixel.
    const std::vector<std::optional<Background>> fills = {
        std::nullopt, Background(Color::rgba(0.2, 0.4, 0.6, 0.5)), Background(gradient)};
    for (const Case& c : cases) {
        for (std::size_t f = 0; f < fills.size(); ++f) {
            SCOPED_TRACE(c.name + ", fill " + std::to_string(f));
            const Border border{
                .color = Color::rgba(0.9, 0.1, 0.2, 0.7), .width = c.border, .radius = c.radius};
            // Both renderings share image, background, transform and box, so a difference can come
            // only from the function passed in.
            const auto paint = [&](auto&& draw) {
                // Large enough for the boxes in the table: the doubled one reaches 2 * (4 + 120) =
                // 248 across and 2 * (6 + 64) = 140 down. A box running off the image would go
                // partly uncompared.
                QImage image(420, 260, QImage::Format_ARGB32_Premultiplied);
                image.fill(QColor(30, 200, 60));
                QPainter painter(&image);
                painter.setTransform(c.transform);
                draw(painter, QRectF(QPointF(4, 6), c.size), fills[f], border);
                return image;
            };
            const QImage parts = paint(
                [](QPainter& painter, const QRectF& bounds, const std::optional<Background>& fill,
                   const Border& edge) { paint_box(painter, bounds, fill, edge); });
            const QImage whole = paint(
                [](QPainter& painter, const QRectF& bounds, const std::optional<Background>& fill,
                   const Border& edge) { paint_box_path(painter, bounds, fill, edge); });
            int differing = 0;
            for (int y = 0; y < whole.height(); ++y) {
                for (int x = 0; x < whole.width(); ++x) {
                    if (parts.pixel(x, y) != whole.pixel(x, y)) ++differing;
                }
            }
            EXPECT_EQ(differing, 0);
        }
    }
}

} // namespace
} // namespace tarvex_toolkit::controls
