/*
 * Limits log lines per time window and words the note about those held back.
 */
#include "session/warning_throttle.hpp"

#include <fmt/format.h>

namespace tarvex_core::session {

WarningThrottle::Admission WarningThrottle::admit(Clock::time_point now) {
    if (!window_start_ || now - *window_start_ >= limits_.window) {
        window_start_ = now;
        admitted_in_window_ = 0;
    }
    if (admitted_in_window_ >= limits_.burst) {
        ++suppressed_;
        return {};
    }
    ++admitted_in_window_;
    // The count outlives its window: 13 calls in one window with a burst of 10 leave 3, which the
    // first admission of the next window reports.
    const Admission admission{.log = true, .suppressed = suppressed_};
    suppressed_ = 0;
    return admission;
}

std::string suppressed_suffix(const WarningThrottle::Admission& admission, std::string_view lines) {
    if (admission.suppressed == 0) return {};
    return fmt::format(" ({} similar {} suppressed)", admission.suppressed, lines);
}

} // namespace tarvex_core::session
