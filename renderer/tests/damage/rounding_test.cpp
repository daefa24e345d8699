/*
 * Feeds damage rectangles in logical pixels through `device_cover` one at a time and through
 * `update_region` as lists. The first answers in device pixels, the second in logical pixels
 * again. Both are held to rounding outward, so a partly touched pixel is included.
 */
#include "damage/rounding.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tarvex_renderer::damage {
namespace {

TEST(DamageRounding, CoversEveryDevicePixelARegionTouches) {
    struct Case {
        std::string name;
        DamageRect rect;
        float scale;
        QRect device;
    };
    // At scale 1.25 the edges 1 and 2 become 1.25 and 2.5, which widen to 1 and 3, hence a size of
    // 2.
    const std::vector<Case> cases = {
        {"whole pixels", {2, 3, 10, 4}, 1, QRect(2, 3, 10, 4)},
        {"fractions grow outward", {2.25F, 3.75F, 0.5F, 0.5F}, 1, QRect(2, 3, 1, 2)},
        {"a hairline keeps a pixel", {4.1F, 0, 0.01F, 5}, 1, QRect(4, 0, 1, 5)},
        {"scale 1.25", {1, 1, 1, 1}, 1.25F, QRect(1, 1, 2, 2)},
        {"scale 2", {1.5F, 0, 1, 1}, 2, QRect(3, 0, 2, 2)},
        {"negative edges", {-1.5F, -0.5F, 1, 1}, 1, QRect(-2, -1, 2, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(device_cover(c.rect, c.scale), c.device);
    }
}

TEST(DamageRounding, UpdateRegionsCoverTheDevicePixelsInWholeLogicalPixels) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // At 1.5 the device pixel 1 is logical 0.67 to 1.33: a region from logical 1 reaches it,
    // so its update starts at 0.
    EXPECT_EQ(update_region(std::vector<DamageRect>{{1, 1, 1, 1}}, 1.5F), QRegion(0, 0, 2, 2));
    EXPECT_EQ(update_region(std::vector<DamageRect>{{2.25F, 3.75F, 0.5F, 0.5F}}, 1),
              QRegion(2, 3, 1, 2));
    // An infinite or zero width contributes no area.
    EXPECT_TRUE(
        update_region(std::vector<DamageRect>{{0, 0, kInfinity, 4}, {0, 0, 0, 4}}, 1).isEmpty());
}

} // namespace
} // namespace tarvex_renderer::damage
