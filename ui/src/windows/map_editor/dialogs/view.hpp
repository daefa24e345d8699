#pragma once

#include "element/element.hpp"
#include "looks/map_editor_look.hpp"
#include "model/mapper_snapshot.hpp"
#include "windows/map_editor/dialogs/state.hpp"
#include "windows/map_editor/message.hpp"

namespace tarvex_ui::windows::map_editor::dialogs {

/// The open dialog, framed: its title bar and body at the dialog's fixed width. The secrets
/// list describes its parts in words of `snapshot`'s area.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
map_editor_dialog_view(const MapEditorModal& dialog, const looks::MapEditorLook& look,
                       const tarvex_maps::model::SharedSnapshot& snapshot = {});

/// `frame` with the dialog over it: a backdrop that takes every press outside the dialog and
/// closes it, the dialog centred on it.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
dialog_layer(tarvex_toolkit::element::Element<Message> frame, const MapEditorModal& dialog,
             const looks::MapEditorLook& look,
             const tarvex_maps::model::SharedSnapshot& snapshot = {});

} // namespace tarvex_ui::windows::map_editor::dialogs
