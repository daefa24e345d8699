#pragma once

#include "model/mapper_snapshot.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/inspector/state.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_ui::windows::map_editor::inspector {

/// What the form is loaded from: the shown area of a snapshot, the selection, and the area's
/// known tags (its rooms' tags, ascending), which the caller keeps between loads.
struct FormSource {
    const tarvex_maps::model::MapperSnapshot* snapshot = nullptr;
    std::optional<map::AreaId> area;
    const tarvex_mapview::view::Selection* selection = nullptr;
    const std::vector<std::string>* known_tags = nullptr;
};

/// Rebuilds the whole form from the map, the picker closed: one room, label or shape selected
/// fills its fields; several rooms their shared colour and level (or the flags that they
/// differ); nothing selected the area's properties, sorted by name. A missing area or item
/// leaves the form empty. The secret marking's note stays.
void load_inspector_form(InspectorState& form, const FormSource& source);

/// Every distinct tag of the area's rooms, ascending.
[[nodiscard]] std::vector<std::string> area_known_tags(const tarvex_maps::model::AreaIndex& area);

/// The maps an exit may lead into: every map of the snapshot but the session's own, sorted by
/// name lower-cased (then as written).
[[nodiscard]] std::vector<AreaChoice>
exit_targets_of(const tarvex_maps::model::MapperSnapshot& snapshot,
                const std::set<map::AreaId>& session_areas);

/// The text of one colour field of the form: for an exit, that row's (empty past the rows).
[[nodiscard]] std::string_view inspector_color_text(const InspectorState& form,
                                                    const ColorTarget& target);

} // namespace tarvex_ui::windows::map_editor::inspector
