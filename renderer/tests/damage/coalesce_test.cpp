#include "damage/coalesce.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tarvex_renderer::damage {
namespace {

TEST(CoalesceDamage, MergesWhileTheWasteStaysSmallInOrderOfDistanceFromTheOrigin) {
    constexpr DamageRect kScreen{0, 0, 800, 600};
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::string name;
        std::vector<DamageRect> damage;
        std::vector<DamageRect> regions;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, {}},
        {"neighbours waste 100", {{0, 0, 10, 10}, {20, 0, 10, 10}}, {{0, 0, 30, 10}}},
        {"far apart waste 259900",
         {{0, 0, 10, 10}, {500, 500, 10, 10}},
         {{0, 0, 10, 10}, {500, 500, 10, 10}}},
        {"a waste of exactly 20000 merges",
         {{0, 0, 100, 100}, {0, 300, 100, 100}},
         {{0, 0, 100, 400}}},
        {"the nearer one first", {{100, 100, 10, 10}, {0, 0, 10, 10}}, {{0, 0, 110, 110}}},
        {"cut to the bounds", {{-5, -5, 10, 10}}, {{0, 0, 5, 5}}},
        {"outside the bounds", {{900, 10, 20, 20}}, {}},
        // Kept, however thin: a hairline's change has to show.
        {"a sliver", {{10, 10, 0.5F, 20}}, {{10, 10, 0.5F, 20}}},
        {"no area", {{10, 10, 0, 20}}, {}},
        {"a NaN edge gives way to the bounds", {{kNaN, 10, 20, 20}}, {{0, 10, 800, 20}}},
        {"near ones merge, a far one stays apart",
         {{0, 50, 10, 10}, {50, 0, 10, 10}, {700, 500, 10, 10}},
         {{0, 0, 60, 60}, {700, 500, 10, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(coalesce_damage(c.damage, kScreen), c.regions);
    }
}

TEST(CoalesceDamage, AViewportUnderAUnitWideStillGetsItsRegion) {
    EXPECT_EQ(coalesce_damage(std::vector<DamageRect>{{0, 0, 0.5F, 10}}, {0, 0, 0.5F, 10}),
              (std::vector<DamageRect>{{0, 0, 0.5F, 10}}));
}

} // namespace
} // namespace tarvex_renderer::damage
