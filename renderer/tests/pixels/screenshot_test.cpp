/*
 * Checks that a Qt image becomes its size plus RGBA bytes in row order, and that a null image
 * gives a default `Screenshot`.
 */
#include "pixels/screenshot.hpp"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace tarvex_renderer::pixels {
namespace {

TEST(Screenshot, GivesPremultipliedRgbaBytesRowByRowFromTheTop) {
    // Two rows of two pixels, written as memory bytes blue, green, red, alpha.
    QImage image(2, 2, QImage::Format_ARGB32_Premultiplied);
    // The first pixel 10, 20, 30, 255 must come out as 30, 20, 10, 255. The second keeps its small
    // colour values beside alpha 4, so nothing is divided by alpha.
    const std::uint8_t top[] = {10, 20, 30, 255, 1, 2, 3, 4};
    const std::uint8_t bottom[] = {0, 0, 0, 0, 40, 50, 60, 128};
    std::memcpy(image.scanLine(0), top, sizeof(top));
    std::memcpy(image.scanLine(1), bottom, sizeof(bottom));
    const Screenshot shot = screenshot_of(image);
    EXPECT_EQ(shot.width, 2U);
    EXPECT_EQ(shot.height, 2U);
    EXPECT_EQ(shot.rgba, (std::vector<std::uint8_t>{30, 20, 10, 255, 3, 2, 1, 4, 0, 0, 0, 0, 60, 50,
                                                    40, 128}));
}

TEST(Screenshot, OfANullImageIsEmpty) { EXPECT_EQ(screenshot_of(QImage()), Screenshot{}); }

} // namespace
} // namespace tarvex_renderer::pixels
