#pragma once

#include "map/atlas.hpp"

#include <optional>
#include <string>

namespace tarvex_ui::windows::map_editor::dialogs {

using tarvex_cloud::map::AtlasId;

/// The name of a new map, and the folder it goes into.
struct NewAreaDialog {
    std::string name;
    /// Why the last try failed.
    std::optional<std::string> error{};
    std::optional<AtlasId> folder{};
};

} // namespace tarvex_ui::windows::map_editor::dialogs
