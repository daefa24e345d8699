#pragma once

#include "session/registry/package_build_report.hpp"
#include "session/runtime/catalogue/catalogue_notice.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// What the window's session tells it (its running automations, its store) and its inspector.

namespace tarvex_ui::windows::automations {

struct RuntimeAutomations {
    tarvex_core::session::runtime::catalogue::CatalogueNoticeBatch notices;
};
struct SessionSnapshot {
    tarvex_core::session::runtime::catalogue::SharedCatalogueSnapshot snapshot;
    /// When it arrived, in milliseconds since 1970 UTC: the page tells a sample's age from it.
    std::uint64_t received_at_ms = 0;
};
/// What the session's last script build loaded and left out of the enabled packages.
struct PackagesBuilt {
    std::shared_ptr<const tarvex_core::session::registry::PackageBuildReport> report;
};
struct ToggleParamNode {
    std::string key;
};
/// "Inspect": the script inspector of the window's session.
struct Inspect {};
/// The inspector was started, or the session has none yet.
struct InspectorLookedUp {
    bool launched = false;
};

namespace session {
using Message = std::variant<RuntimeAutomations, SessionSnapshot, PackagesBuilt, ToggleParamNode,
                             Inspect, InspectorLookedUp>;
} // namespace session

} // namespace tarvex_ui::windows::automations
