#include "subscription/subscription.hpp"

#include <algorithm>

namespace tarvex_toolkit::subscription {

Subscription<Tick> every(std::chrono::milliseconds period) {
    const auto clamped = std::max(period, std::chrono::milliseconds(1));
    Every every{.period = clamped, .to_message = [](Tick tick) { return AnyMessage(tick); }};
    return Subscription<Tick>({Recipe{.identity = "every:" + std::to_string(clamped.count()),
                                      .name = "every:" + std::to_string(clamped.count()) + "ms",
                                      .source = std::move(every),
                                      .map = {}}});
}

Subscription<Tick> frames() {
    Frames frames{.to_message = [](Tick tick) { return AnyMessage(tick); }};
    return Subscription<Tick>(
        {Recipe{.identity = "frames", .name = "frames", .source = std::move(frames), .map = {}}});
}

namespace detail {

std::string call_site_label(const std::source_location& at) {
    // The compiler writes the whole signature, e.g. "Subscription<M> ns::{anonymous}::f(int)"
    // or "ns::f(int)::<lambda()>": the name is what stands before the first parenthesis that
    // no template argument list encloses, after the last scope or blank there.
    const std::string_view signature = at.function_name();
    std::size_t end = signature.size();
    int depth = 0;
    for (std::size_t index = 0; index < signature.size(); ++index) {
        const char c = signature[index];
        if (c == '<') ++depth;
        if (c == '>' && depth > 0) --depth;
        if (c == '(' && depth == 0) {
            end = index;
            break;
        }
    }
    const std::string_view scoped = signature.substr(0, end);
    const std::size_t start = scoped.find_last_of(": ");
    const std::string_view name =
        start == std::string_view::npos ? scoped : scoped.substr(start + 1);
    return std::string(name) + ":" + std::to_string(at.line());
}

} // namespace detail

} // namespace tarvex_toolkit::subscription
