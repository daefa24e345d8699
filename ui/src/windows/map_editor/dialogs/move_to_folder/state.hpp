#pragma once

#include "map/atlas.hpp"
#include "settings/settings.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvex_ui::windows::map_editor::dialogs {

using tarvex_cloud::map::AtlasId;

/// The folders a map may move into: those of its own tier, by name.
struct MoveToFolderDialog {
    std::string area_name;
    std::vector<std::pair<AtlasId, std::string>> folders;
    tarvex_records::settings::AreaId area_id;
    std::optional<AtlasId> current_folder;
};

} // namespace tarvex_ui::windows::map_editor::dialogs
