#pragma once

#include "app/app.hpp"
#include "date_time/utc_time.hpp"
#include "settings/settings.hpp"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace tarvex_ui::app {

/// Marks areas entering `disabled` as disabled and those leaving it as enabled, stamped
/// `now`; the changes, as (area, disabled) pairs.
std::vector<std::pair<AreaId, bool>>
update_area_prefs(std::map<AreaId, tarvex_records::settings::MapAreaPref>& prefs,
                  const std::set<AreaId>& disabled, tarvex_platform::date_time::UtcTime now);

/// The task that hands the switched-off areas to every session's mapper and every map
/// editor's, in the order of the updates that changed them.
[[nodiscard]] AppTask apply_disabled_areas(const AppState& state);

/// Sends the cloud the preferences of the areas in `changes`, one task each.
[[nodiscard]] AppTask push_area_prefs(const AppState& state,
                                      const std::vector<std::pair<AreaId, bool>>& changes);

/// The fetch of the signed-in user's area preferences, answered by `message::AreaPrefsFetched`.
[[nodiscard]] AppTask fetch_area_prefs(const AppState& state);

/// Saves the area preferences, which live in the settings file.
[[nodiscard]] AppTask persist_map_area_prefs(AppState& state);

} // namespace tarvex_ui::app
