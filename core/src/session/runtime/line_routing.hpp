#pragma once

#include "session/runtime/pane_registry.hpp"

#include <optional>
#include <vector>

namespace tarvex_core::session::runtime {

/// Where scripts want the line under processing to go; reset for every committed line.
struct LineRouting {
    /// Panes that get the line as well; a pane listed twice gets it once.
    std::vector<PaneId> copies{};
    /// The pane that gets the line instead of the main pane; the last call wins.
    std::optional<PaneId> redirect{};
    /// The line is not shown in the main pane.
    bool gag = false;

    [[nodiscard]] bool is_empty() const { return copies.empty() && !redirect && !gag; }
    bool operator==(const LineRouting&) const = default;
};

struct RoutingTargets {
    bool show_in_main = true;
    /// Panes other than the main pane, in routing order, each once.
    std::vector<PaneId> targets;
    bool operator==(const RoutingTargets&) const = default;
};

/// Resolves `routing` against the live panes. A redirect or copy to a closed pane is dropped
/// with a warning; a redirected line whose pane is gone stays on the main pane unless gagged.
/// A copy to pane 0 shows the line on the main pane even when it is gagged or redirected.
[[nodiscard]] RoutingTargets line_routing_targets(const PaneRegistry& panes,
                                                  const LineRouting& routing);

} // namespace tarvex_core::session::runtime
