#pragma once

#include "model/mapper_snapshot.hpp"

#include <optional>
#include <set>

namespace tarvex_ui::windows::map_editor {

/// The area an editor shows when the user has not chosen one: the first own map by its name
/// lower-cased (then as written), else the first shared one; never one of `excluded` (the
/// session's unsaved maps). None when no area is left.
[[nodiscard]] std::optional<tarvex_cloud::map::AreaId>
pick_default_area(const tarvex_maps::model::MapperSnapshot& snapshot,
                  const std::set<tarvex_cloud::map::AreaId>& excluded);

} // namespace tarvex_ui::windows::map_editor
