/*
 * Turns the routing that scripts asked for into the panes that show one line. The redirect is
 * settled first and the copies after it, so a copy can bring the line back to the main pane.
 */
#include "session/runtime/line_routing.hpp"

#include "logging/log.hpp"

#include <algorithm>

namespace tarvex_core::session::runtime {

namespace {
namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_core::session::runtime"};
} // namespace

RoutingTargets line_routing_targets(const PaneRegistry& panes, const LineRouting& routing) {
    RoutingTargets result;
    // A redirect to the main pane wins over a gag; an unset redirect compares unequal and takes
    // the other branch.
    if (routing.redirect == kMainPaneId) {
        result.show_in_main = true;
    } else {
        result.show_in_main = !routing.gag;
        if (routing.redirect) {
            const PaneId pane = *routing.redirect;
            if (panes.contains(pane)) {
                result.targets.push_back(pane);
                result.show_in_main = false;
            } else {
                logging::warn(kLog, "Dropping redirect to closed pane#{}; keeping the line on main",
                              pane);
            }
        }
    }
    // With a redirect to open pane 2 and copies 2, 0 and 3, pane 3 also open, the targets are 2
    // and 3 and the main pane shows the line too.
    for (const PaneId copy : routing.copies) {
        if (copy == kMainPaneId) {
            result.show_in_main = true;
        } else if (std::ranges::find(result.targets, copy) != result.targets.end()) {
            continue;
        } else if (panes.contains(copy)) {
            result.targets.push_back(copy);
        } else {
            logging::warn(kLog, "Dropping copy to closed pane#{}", copy);
        }
    }
    return result;
}

} // namespace tarvex_core::session::runtime
