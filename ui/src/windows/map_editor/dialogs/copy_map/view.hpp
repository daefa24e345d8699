#pragma once

#include "element/element.hpp"
#include "looks/map_editor_look.hpp"
#include "windows/map_editor/dialogs/copy_map/state.hpp"
#include "windows/map_editor/message.hpp"

namespace tarvex_ui::windows::map_editor::dialogs {

/// What the copy (or the duplicate) makes, its name, the whole folder's copy where there is
/// one, and Copy.
[[nodiscard]] tarvex_toolkit::element::Element<Message> copy_body(const CopyMapDialog& dialog,
                                                                  const looks::MapEditorLook& look);

} // namespace tarvex_ui::windows::map_editor::dialogs
