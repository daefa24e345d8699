#pragma once

#include "map_keys/map_scopes.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_ui::windows::map_editor::dialogs {

/// The servers a map or folder shows on, each checked box taking effect at once.
struct ServerScopesDialog {
    /// The map's or folder's name; empty when unknown.
    std::string name;
    /// The user's server folders, in the listing's order.
    std::vector<std::string> servers;
    std::set<std::string> shown_on;
    tarvex_records::map_keys::ScopeTarget target;
};

/// The question before a map and its rooms are deleted.
struct DeleteAreaDialog {
    std::string area_name;
    std::uint64_t room_count = 0;
    tarvex_records::settings::AreaId area_id;
};

/// The one dialog a map editor shows over its frame.
using MapEditorModal = std::variant<ServerScopesDialog, DeleteAreaDialog>;

} // namespace tarvex_ui::windows::map_editor::dialogs
