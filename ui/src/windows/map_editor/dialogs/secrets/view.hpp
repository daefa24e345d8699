#pragma once

#include "element/element.hpp"
#include "looks/map_editor_look.hpp"
#include "model/area_index.hpp"
#include "windows/map_editor/dialogs/secrets/state.hpp"
#include "windows/map_editor/message.hpp"

namespace tarvex_ui::windows::map_editor::dialogs {

/// The list of the secret parts by kind, each to find or unmark, described in words of
/// `area` (none: not loaded); "Loading…" until it comes.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
secrets_body(const SecretsDialog& dialog, const tarvex_maps::model::AreaIndex* area,
             const looks::MapEditorLook& look);

} // namespace tarvex_ui::windows::map_editor::dialogs
