#pragma once

#include "components/runtime_automations/runtime_automations.hpp"
#include "session/registry/package_build_report.hpp"
#include "session/runtime/catalogue/catalogue_notice.hpp"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace tarvex_ui::windows::automations::session {

/// What the window's session last told it, and how the store page's tree is opened.
struct SessionState {
    /// The session's running automations, kept by its notices.
    components::runtime_automations::RuntimeAutomations item_map;
    tarvex_core::session::runtime::catalogue::SharedCatalogueSnapshot snapshot;
    std::uint64_t snapshot_received_at_ms = 0;
    /// What the session's last script build told: why each package it left out is not running,
    /// and the version each other one runs at; none before its first build.
    std::shared_ptr<const tarvex_core::session::registry::PackageBuildReport> package_build;
    std::set<std::string> toggled_value_nodes;
};

} // namespace tarvex_ui::windows::automations::session
