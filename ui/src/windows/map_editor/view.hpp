#pragma once

#include "element/element.hpp"
#include "looks/map_editor_look.hpp"
#include "looks/window_looks.hpp"
#include "windows/map_editor/message.hpp"
#include "windows/map_editor/state.hpp"

namespace tarvex_ui::windows::map_editor {

/// The notices (copying refused, the sign-in banner), the three panes and the open dialog over
/// them.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
map_editor_view(const State& state, const looks::WindowLooks& looks);

/// The map pane: the toolbar over the canvas once an area shows, else over a placeholder.
[[nodiscard]] tarvex_toolkit::element::Element<Message> map_view(const State& state,
                                                                 const looks::MapEditorLook& look);

} // namespace tarvex_ui::windows::map_editor
