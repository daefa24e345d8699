/*
 * Derives an eased value from the time since the last set_target(), with nothing to advance per
 * frame.
 */
#include "animation/transition.hpp"

#include <algorithm>
#include <cmath>

namespace tarvex_toolkit::animation {

namespace {
constexpr double kEaseInOut[4] = {0.42, 0, 0.58, 1};

// One coordinate of a cubic curve whose ends are fixed at 0 and 1.
double bezier(double t, double a, double b) {
    const double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}
} // namespace

Transition::Transition(double value, std::chrono::milliseconds duration)
    : from_(value), target_(value), duration_(duration) {}

void Transition::set_target(double target, Clock::time_point now) {
    // Must come first: value() still needs the old target and start.
    from_ = value(now);
    target_ = target;
    start_ = now;
}

double Transition::value(Clock::time_point now) const {
    // Also catches a zero duration before the division below.
    if (duration_.count() <= 0 || now >= start_ + duration_) return target_;
    const double t = std::chrono::duration<double>(now - start_) / duration_;
    // The clamp covers a time before the start.
    const double eased =
        ease(std::clamp(t, 0.0, 1.0), kEaseInOut[0], kEaseInOut[1], kEaseInOut[2], kEaseInOut[3]);
    return from_ + (target_ - from_) * eased;
}

bool Transition::is_moving(Clock::time_point now) const {
    return now < start_ + duration_ && from_ != target_;
}

double Transition::ease(double t, double x1, double y1, double x2, double y2) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // Find the curve parameter whose x is `t` by bisection (x is monotonic for 0 ≤ x1, x2 ≤ 1).
    double low = 0;
    double high = 1;
    // Forty halvings narrow the range to about 1e-12.
    for (int i = 0; i < 40; ++i) {
        const double middle = (low + high) / 2;
        if (bezier(middle, x1, x2) < t) {
            low = middle;
        } else {
            high = middle;
        }
    }
    // The same parameter, now read on the y axis, is the eased share.
    return bezier((low + high) / 2, y1, y2);
}

} // namespace tarvex_toolkit::animation
