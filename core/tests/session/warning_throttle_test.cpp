/*
 * Feeds the throttle hand-made time points instead of reading the real clock, so the edges of a
 * window are hit exactly and no test has to sleep. The first case uses the default limits, the
 * second passes its own.
 */
#include "session/warning_throttle.hpp"

#include <gtest/gtest.h>

namespace tarvex_core::session {
namespace {

TEST(WarningThrottle, LetsABurstThroughPerWindowAndCountsTheRest) {
    WarningThrottle throttle;
    const WarningThrottle::Clock::time_point start{};
    for (std::uint32_t i = 0; i < WarningThrottle::kBurst; ++i)
        EXPECT_TRUE(throttle.admit(start).log);
    EXPECT_FALSE(throttle.admit(start).log);
    EXPECT_FALSE(throttle.admit(start + WarningThrottle::kWindow / 2).log);

    // One full window after the start already belongs to the next window, and its first admission
    // reports the two refusals above.
    const WarningThrottle::Admission next = throttle.admit(start + WarningThrottle::kWindow);
    EXPECT_TRUE(next.log);
    EXPECT_EQ(next.suppressed, 2u);
    EXPECT_EQ(suppressed_suffix(next, "warnings"), " (2 similar warnings suppressed)");
    // The previous call handed the count over, so it starts again from zero.
    EXPECT_EQ(throttle.admit(start + WarningThrottle::kWindow).suppressed, 0u);
    EXPECT_EQ(suppressed_suffix({.log = true, .suppressed = 0}, "warnings"), "");
}

TEST(WarningThrottle, KeepsToTheBurstAndWindowItIsGiven) {
    WarningThrottle throttle({.burst = 3, .window = std::chrono::seconds(1)});
    const WarningThrottle::Clock::time_point start{};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(throttle.admit(start + std::chrono::milliseconds(i)).log);
    EXPECT_FALSE(throttle.admit(start + std::chrono::milliseconds(999)).log);
    const WarningThrottle::Admission next = throttle.admit(start + std::chrono::seconds(1));
    EXPECT_TRUE(next.log);
    EXPECT_EQ(next.suppressed, 1u);
}

} // namespace
} // namespace tarvex_core::session
