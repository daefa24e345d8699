#pragma once

#include "element/element.hpp"
#include "looks/map_editor_look.hpp"
#include "model/mapper_snapshot.hpp"
#include "windows/map_editor/message.hpp"
#include "windows/map_editor/state.hpp"

namespace tarvex_ui::windows::map_editor::inspector {

/// The inspector pane: "No area selected"; for a map the user may only view, its read-only
/// summary; else by the selection the area's own section, the room, the label or shape, or
/// the section of several items.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
area_inspector_view(const State& state, const looks::MapEditorLook& look);

/// The one selected room's form.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
room_inspector_view(const State& state, RoomNumber room, const looks::MapEditorLook& look);
/// The one selected label's or shape's form.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
label_inspector_view(const State& state, const looks::MapEditorLook& look);
[[nodiscard]] tarvex_toolkit::element::Element<Message>
shape_inspector_view(const State& state, const looks::MapEditorLook& look);

/// The read-only summary of a map shared for viewing only.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
view_only_inspector_view(const State& state, const tarvex_maps::model::MapperSnapshot& snapshot,
                         const tarvex_maps::model::AreaIndex& area,
                         const looks::MapEditorLook& look);

} // namespace tarvex_ui::windows::map_editor::inspector
