#include "subscription/subscription.hpp"

#include <algorithm>

namespace tarvex_toolkit::subscription {

Subscription<Tick> every(std::chrono::milliseconds period) {
    const auto clamped = std::max(period, std::chrono::milliseconds(1));
    Every every{.period = clamped, .to_message = [](Tick tick) { return AnyMessage(tick); }};
    return Subscription<Tick>({Recipe{.identity = "every:" + std::to_string(clamped.count()),
                                      .source = std::move(every),
                                      .map = {}}});
}

Subscription<Tick> frames() {
    Frames frames{.to_message = [](Tick tick) { return AnyMessage(tick); }};
    return Subscription<Tick>(
        {Recipe{.identity = "frames", .source = std::move(frames), .map = {}}});
}

} // namespace tarvex_toolkit::subscription
