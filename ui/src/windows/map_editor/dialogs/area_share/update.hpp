#pragma once

#include "map/area_with_details.hpp"
#include "shares/records/secret_entity.hpp"
#include "windows/map_editor/update.hpp"

#include <string>
#include <vector>

// The share dialog of one map: friends get the map (or, from its owner, its whole atlas) with
// the rights ticked; the grants that exist are changed or revoked; the owner sees what a
// recipient would.
namespace tarvex_ui::windows::map_editor::dialogs {

/// The map as `audience` sees it in `area`: its name, its counts, the linked areas it sees
/// ("(unnamed area)" for one without a name) and how many it does not.
[[nodiscard]] AreaPreview area_preview_of(const tarvex_cloud::map::AreaWithDetails& area,
                                          std::string audience);

/// The rooms, the exits and every other kind of `secrets`, counted.
[[nodiscard]] SecretCounts
count_secrets(const std::vector<tarvex_cloud::shares::records::SecretEntity>& secrets);

/// Replaces the open dialog by the share dialog of the shown map and loads its friends and
/// grants (and, for the owner, its secrets); nothing when the map is not shown or the user
/// may neither own nor re-share it.
[[nodiscard]] Update open_area_share_dialog(State& state);
/// Dropped unless the map's share dialog is open.
[[nodiscard]] Update share_dialog_update(State& state, AreaShareMessage message);

} // namespace tarvex_ui::windows::map_editor::dialogs
