#pragma once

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
/// The specifiers of the enabled packages the session's last script build did not load.
struct PackagesLeftOut {
    std::shared_ptr<const std::vector<std::string>> specifiers;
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
using Message = std::variant<RuntimeAutomations, SessionSnapshot, PackagesLeftOut, ToggleParamNode,
                             Inspect, InspectorLookedUp>;
} // namespace session

} // namespace tarvex_ui::windows::automations
