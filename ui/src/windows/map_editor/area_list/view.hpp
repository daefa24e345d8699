#pragma once

#include "element/element.hpp"
#include "looks/map_editor_look.hpp"
#include "windows/map_editor/message.hpp"
#include "windows/map_editor/state.hpp"

#include <string>

namespace tarvex_ui::windows::map_editor::area_list {

/// The area list pane: the "Areas" header, the server toggle when the editor has a server,
/// and every map of the mapper in the user's folders, the "Shared by" groups and the
/// session maps, placed by server.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
area_list_view(const State& state, const looks::MapEditorLook& look);

/// The inputs a map's and a folder's new name are typed in.
[[nodiscard]] std::string rename_input_id(const AreaId& area);
[[nodiscard]] std::string folder_rename_input_id(const AtlasId& atlas);

} // namespace tarvex_ui::windows::map_editor::area_list
