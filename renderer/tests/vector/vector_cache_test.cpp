/*
 * Exercises the cache that turns SVG pictures into tinted rasters: what makes two requests share
 * an entry, how the tint is applied, when `trim` drops entries and what unusable requests return.
 * Each test builds its own cache, so the counts start from nothing. `square` makes a new picture
 * object at each call, which the tests use to tell identity from equal content.
 */
#include "vector/vector_cache.hpp"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tarvex_renderer::vector {
namespace {

/// A black square over the middle of a 16 by 16 picture.
Picture square() {
    return std::make_shared<const std::string>(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
        R"(<rect x="4" y="4" width="8" height="8"/></svg>)");
}

TEST(VectorImageCache, KeepsARasterPerPictureTintAndSize) {
    VectorImageCache cache;
    const Picture picture = square();
    const auto red = tint_bytes(1, 0, 0, 1);
    const auto faint_red = tint_bytes(1, 0, 0, 0.5F);
    const auto plain16 = cache.raster({picture, std::nullopt, 16, 16});
    ASSERT_NE(plain16, nullptr);
    EXPECT_EQ(cache.raster({picture, std::nullopt, 16, 16}), plain16) << "a second use is shared";
    EXPECT_NE(cache.raster({picture, std::nullopt, 32, 32}), plain16);
    EXPECT_NE(cache.raster({picture, red, 16, 16}), plain16);
    EXPECT_NE(cache.raster({picture, faint_red, 16, 16}), cache.raster({picture, red, 16, 16}));
    // The four are plain at 16, plain at 32, red at 16 and faint red at 16; the repeated requests
    // added none.
    EXPECT_EQ(cache.raster_count(), 4U);
    // The same bytes in another picture are another picture: identity is what is shared.
    EXPECT_NE(cache.raster({square(), std::nullopt, 16, 16}), plain16);
    EXPECT_EQ(cache.raster_count(), 5U);
}

TEST(VectorImageCache, TintsThePicturesCoverageAndLeavesTheRestClear) {
    VectorImageCache cache;
    const auto raster = cache.raster({square(), tint_bytes(0, 0, 1, 1), 32, 32});
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->size(), QSize(32, 32));
    // The square spans 4 to 12 of 16, so 8 to 24 at this size: pixel 16 lies inside it and pixel 2
    // outside.
    EXPECT_EQ(raster->pixelColor(16, 16), QColor(0, 0, 255));
    EXPECT_EQ(raster->pixelColor(2, 2).alpha(), 0);
}

TEST(VectorImageCache, TrimDropsWhatNoFrameUsedSinceTheTrimBefore) {
    VectorImageCache cache;
    const Picture kept = square();
    const Picture dropped = square();
    const auto held = cache.raster({dropped, std::nullopt, 16, 16});
    static_cast<void>(cache.raster({kept, std::nullopt, 16, 16}));
    cache.trim();
    EXPECT_EQ(cache.raster_count(), 2U) << "both were used since the last trim";
    // Using `kept` alone between two trims makes the second one drop the raster of `dropped`. No
    // use precedes the third, which empties the cache.
    static_cast<void>(cache.raster({kept, std::nullopt, 16, 16}));
    cache.trim();
    EXPECT_EQ(cache.raster_count(), 1U);
    // A raster drawn from the cache does not count as a use of its parsed picture.
    EXPECT_EQ(cache.document_count(), 0U);
    EXPECT_EQ(held->size(), QSize(16, 16)) << "a raster handed out outlives its entry";
    cache.trim();
    EXPECT_EQ(cache.raster_count(), 0U);
}

TEST(VectorImageCache, APictureThatCannotBeReadGivesNothing) {
    VectorImageCache cache;
    const Picture broken = std::make_shared<const std::string>("<svg");
    EXPECT_EQ(cache.document(broken), nullptr);
    EXPECT_EQ(cache.raster({broken, std::nullopt, 16, 16}), nullptr);
    EXPECT_EQ(cache.raster({square(), std::nullopt, 0, 16}), nullptr);
    EXPECT_EQ(cache.raster({nullptr, std::nullopt, 16, 16}), nullptr);
    // Failed requests leave no raster entry behind.
    EXPECT_EQ(cache.raster_count(), 0U);
}

TEST(VectorTint, RoundsEachChannelToEightBits) {
    // 0.5 times 255 is 127.5, which rounds up to 128, and 2 is clamped to 255.
    EXPECT_EQ(tint_bytes(0, 0.5F, 1, 2), (std::array<std::uint8_t, 4>{0, 128, 255, 255}));
    // A negative channel and a NaN both become 0, while 0.2 gives 51.
    EXPECT_EQ(tint_bytes(-1, std::nanf(""), 0.2F, 1), (std::array<std::uint8_t, 4>{0, 0, 51, 255}));
}

} // namespace
} // namespace tarvex_renderer::vector
