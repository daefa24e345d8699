#pragma once

#include "element/geometry.hpp"

#include <chrono>
#include <optional>

namespace tarvex_toolkit::animation {

using Clock = std::chrono::steady_clock;

/// A 2-D value pulled towards a target by a critically damped spring (no overshoot).
/// The owner hands it each frame's time from the monotonic clock; long gaps between frames
/// are integrated in capped steps, so a stalled frame never makes it jump.
class Spring {
public:
    /// `response`: the period of the undamped spring, how quickly it settles.
    explicit Spring(element::Vector value = {},
                    std::chrono::duration<double> response = std::chrono::milliseconds(200));

    element::Vector value() const { return value_; }
    element::Vector target() const { return target_; }
    bool is_moving() const;

    /// Starts moving towards `target` from where it is, keeping its speed.
    void set_target(element::Vector target, Clock::time_point now);
    /// Jumps to `value` and stays there.
    void settle_at(element::Vector value);
    /// Advances to `now`.
    void update(Clock::time_point now);

private:
    element::Vector value_;
    element::Vector target_;
    element::Vector velocity_;
    double stiffness_;
    double damping_;
    std::optional<Clock::time_point> last_;
};

} // namespace tarvex_toolkit::animation
