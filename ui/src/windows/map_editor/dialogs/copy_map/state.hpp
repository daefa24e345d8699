#pragma once

#include "map/atlas.hpp"
#include "settings/settings.hpp"

#include <optional>
#include <string>

namespace tarvex_ui::windows::map_editor::dialogs {

using tarvex_cloud::map::AtlasId;

/// The copy of a map into the user's own maps; for an own map, a second copy (`duplicate`).
struct CopyMapDialog {
    std::string source_name;
    /// The copy's name as typed.
    std::string name;
    std::optional<std::string> error;
    /// What a whole folder's copy did.
    std::optional<std::string> notice;
    tarvex_records::settings::AreaId source;
    /// The shared map's folder, whose whole copy is offered instead.
    std::optional<AtlasId> atlas;
    /// A copy is on its way: one at a time.
    bool busy = false;
    bool duplicate = false;
};

} // namespace tarvex_ui::windows::map_editor::dialogs
