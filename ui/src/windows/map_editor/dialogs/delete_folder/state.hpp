#pragma once

#include "map/atlas.hpp"

#include <cstdint>
#include <string>

namespace tarvex_ui::windows::map_editor::dialogs {

using tarvex_cloud::map::AtlasId;

/// The question before a folder is deleted; its maps become loose maps.
struct DeleteFolderDialog {
    std::string folder_name;
    std::uint64_t map_count = 0;
    AtlasId folder_id;
};

} // namespace tarvex_ui::windows::map_editor::dialogs
