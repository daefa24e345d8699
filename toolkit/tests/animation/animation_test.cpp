/*
 * Checks the spring and the transition on computed times: each test reads the clock once and adds
 * to that instant, so nothing sleeps and the results do not depend on how fast the test runs.
 */
#include "animation/spring.hpp"
#include "animation/transition.hpp"

#include <gtest/gtest.h>

namespace tarvex_toolkit::animation {
namespace {

using namespace std::chrono_literals;

TEST(Spring, SettlesOnItsTargetWithoutOvershoot) {
    const auto start = Clock::now();
    Spring spring;
    spring.update(start);
    spring.set_target({100, -50}, start);
    float highest = 0;
    auto now = start;
    // 120 frames of 16 ms make 1.92 s, more than the second allowed below; the limit ends the loop
    // if the spring never settles.
    for (int frame = 0; frame < 120 && spring.is_moving(); ++frame) {
        now += 16ms;
        spring.update(now);
        highest = std::max(highest, spring.value().x);
    }
    EXPECT_FALSE(spring.is_moving());
    EXPECT_EQ(spring.value(), (element::Vector{100, -50}));
    EXPECT_LE(highest, 100.0f);
    EXPECT_LT(now - start, 1s);
}

TEST(Spring, ALongGapAdvancesByTheCapOnly) {
    const auto start = Clock::now();
    Spring spring;
    spring.update(start);
    spring.set_target({100, 0}, start);
    spring.update(start + 10s); // a suspended program
    // The test above settles within a second, so still moving after a gap of ten shows that the
    // step was cut short.
    EXPECT_TRUE(spring.is_moving());
    EXPECT_GT(spring.value().x, 0);
    EXPECT_LT(spring.value().x, 100);
    spring.settle_at({5, 5});
    EXPECT_FALSE(spring.is_moving());
    EXPECT_EQ(spring.target(), (element::Vector{5, 5}));
}

TEST(Transition, EasesInAndOutAndRestartsFromWhereItIs) {
    const auto start = Transition::Clock::now();
    Transition fade(0);
    fade.set_target(1, start);
    EXPECT_DOUBLE_EQ(fade.value(start), 0);
    EXPECT_NEAR(fade.value(start + 50ms), 0.5, 1e-6); // symmetric curve: half way at half time
    EXPECT_LT(fade.value(start + 20ms), 0.2);         // slow start
    EXPECT_DOUBLE_EQ(fade.value(start + 100ms), 1);
    EXPECT_FALSE(fade.is_moving(start + 100ms));

    // The first fade ended at 100 ms. This one is turned round 50 ms after its start, and the
    // value must not jump at that moment.
    fade.set_target(0, start + 150ms);
    const auto later = start + 200ms;
    const double midway = fade.value(later);
    fade.set_target(1, later);
    EXPECT_DOUBLE_EQ(fade.value(later), midway);
    EXPECT_TRUE(fade.is_moving(later + 10ms));
}

} // namespace
} // namespace tarvex_toolkit::animation
