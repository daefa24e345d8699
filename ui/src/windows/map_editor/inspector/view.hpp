#pragma once

#include "element/element.hpp"
#include "model/mapper_snapshot.hpp"
#include "windows/map_editor/message.hpp"
#include "windows/map_editor/state.hpp"

namespace tarvex_ui::windows::map_editor::inspector {

/// The inspector pane: "No area selected"; for a map the user may only view, its read-only
/// summary; else by the selection the area's own section, the room, the label or shape, or
/// the section of several items.
[[nodiscard]] tarvex_toolkit::element::Element<Message> area_inspector_view(const State& state);

/// The one selected room's form.
[[nodiscard]] tarvex_toolkit::element::Element<Message> room_inspector_view(const State& state,
                                                                            RoomNumber room);
/// The one selected label's or shape's form.
[[nodiscard]] tarvex_toolkit::element::Element<Message> label_inspector_view(const State& state);
[[nodiscard]] tarvex_toolkit::element::Element<Message> shape_inspector_view(const State& state);

/// The read-only summary of a map shared for viewing only.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
view_only_inspector_view(const State& state, const tarvex_maps::model::MapperSnapshot& snapshot,
                         const tarvex_maps::model::AreaIndex& area);

} // namespace tarvex_ui::windows::map_editor::inspector
