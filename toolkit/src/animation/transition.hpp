#pragma once

#include <chrono>

namespace tarvex_toolkit::animation {

/// A value easing to its target over a fixed time along a cubic Bézier curve (by default
/// ease-in-out: 0.42, 0, 0.58, 1). Setting a new target restarts from the current value.
class Transition {
public:
    using Clock = std::chrono::steady_clock;

    explicit Transition(double value = 0,
                        std::chrono::milliseconds duration = std::chrono::milliseconds(100));

    void set_target(double target, Clock::time_point now);
    double target() const { return target_; }
    /// The value at `now`.
    double value(Clock::time_point now) const;
    bool is_moving(Clock::time_point now) const;

    /// The eased share of time `t` (0..1) along the curve through (x1, y1) and (x2, y2).
    static double ease(double t, double x1, double y1, double x2, double y2);

private:
    double from_;
    double target_;
    Clock::time_point start_{};
    std::chrono::milliseconds duration_;
};

} // namespace tarvex_toolkit::animation
