#pragma once

#include "map_keys/map_scopes.hpp"

#include <set>
#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::dialogs {

/// The servers a map or folder shows on, each checked box taking effect at once.
struct ServerScopesDialog {
    /// The map's or folder's name; empty when unknown.
    std::string name;
    /// The user's server folders, in the listing's order.
    std::vector<std::string> servers{};
    std::set<std::string> shown_on{};
    tarvex_records::map_keys::ScopeTarget target{};
};

} // namespace tarvex_ui::windows::map_editor::dialogs
