/*
 * Moves a value by small time steps under a pull towards the target and a drag against its speed.
 * set_target() only moves the point of pull; update() does the motion and ends it exactly on the
 * target.
 */
#include "animation/spring.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvex_toolkit::animation {

namespace {
// Integration steps stay small and regular whatever the frame rate.
constexpr double kMaxStep = 1.0 / 240;
// Frames further apart than this (a suspended program) count as this long.
constexpr double kMaxElapsed = 0.1;
constexpr float kRestDistance = 0.01f;
constexpr float kRestSpeed = 0.01f;
} // namespace

Spring::Spring(element::Vector value, std::chrono::duration<double> response)
    : value_(value), target_(value) {
    // The floor of 1 ms prevents a division by zero. A response of 0.2 s gives an omega of about
    // 31.4.
    const double omega = 2 * std::numbers::pi / std::max(response.count(), 1e-3);
    stiffness_ = omega * omega;
    damping_ = 2 * omega; // a damping fraction of 1: critically damped
}

bool Spring::is_moving() const {
    const float dx = target_.x - value_.x;
    const float dy = target_.y - value_.y;
    // Both must be small: a value crossing its target at speed is not at rest.
    return std::hypot(dx, dy) > kRestDistance || std::hypot(velocity_.x, velocity_.y) > kRestSpeed;
}

void Spring::set_target(element::Vector target, Clock::time_point now) {
    // From rest the clock restarts, so idle time is not integrated; in motion the time since the
    // last update still counts.
    if (!is_moving()) last_ = now;
    target_ = target;
}

void Spring::settle_at(element::Vector value) {
    value_ = value;
    target_ = value;
    velocity_ = {};
    last_.reset();
}

void Spring::update(Clock::time_point now) {
    if (!last_) {
        last_ = now;
        return;
    }
    double elapsed = std::chrono::duration<double>(now - *last_).count();
    last_ = now;
    elapsed = std::clamp(elapsed, 0.0, kMaxElapsed);
    while (elapsed > 0) {
        // A 16 ms frame makes three full steps and one of 3.5 ms.
        const double step = std::min(elapsed, kMaxStep);
        elapsed -= step;
        const double ax = stiffness_ * (target_.x - value_.x) - damping_ * velocity_.x;
        const double ay = stiffness_ * (target_.y - value_.y) - damping_ * velocity_.y;
        velocity_.x += static_cast<float>(ax * step);
        velocity_.y += static_cast<float>(ay * step);
        // Uses the speed just updated, which keeps the integration steadier than the old speed
        // would.
        value_.x += static_cast<float>(velocity_.x * step);
        value_.y += static_cast<float>(velocity_.y * step);
    }
    if (!is_moving()) {
        value_ = target_;
        velocity_ = {};
    }
}

} // namespace tarvex_toolkit::animation
