#pragma once

#include "windows/map_editor/update.hpp"

#include <optional>
#include <string>
#include <vector>

// The servers maps and folders show on, as the editor changes them.
namespace tarvex_ui::windows::map_editor {

/// A map the window shows for its server is tied to that server: its folder when it is in
/// one, else itself; only local maps and folders with no server yet, never session or cloud
/// ones. The change, already applied to the window's scopes, or none.
[[nodiscard]] std::optional<tarvex_records::map_keys::MapScopeChange>
associate_selected_area(State& state, const AreaId& area);

/// A map the user just made is tied to the window's server when it is local and in no
/// folder, whatever the list shows and whatever ties it had. The change, applied, or none.
[[nodiscard]] std::optional<tarvex_records::map_keys::MapScopeChange>
associate_created_area(State& state, const AreaId& area);
/// A folder the user just made is tied to the window's server unless the cloud keeps it.
[[nodiscard]] std::optional<tarvex_records::map_keys::MapScopeChange>
associate_created_atlas(State& state, const AtlasId& atlas);

/// The change that shows `target` on `server`, or stops it, as the target is a folder or a map.
[[nodiscard]] tarvex_records::map_keys::MapScopeChange
server_scope_change(const ScopeTarget& target, std::string server, bool included);
/// The servers that received shares name in their host hints, for the shared folders and maps
/// with none yet: a folder (a map's own, when the area list files it in one) takes its hints'
/// matches once and is marked seen; a map in no folder takes them while it has none. Matched
/// against the window's last server listing. The changes, already applied to the window's
/// scopes.
[[nodiscard]] std::vector<tarvex_records::map_keys::MapScopeChange>
apply_share_host_hints(State& state,
                       const std::vector<tarvex_cloud::shares::records::ShareGrantRow>& shares,
                       const std::vector<tarvex_cloud::map::Area>& areas);

/// The application's scopes replace the window's; the servers dialog follows them.
void map_scopes_changed(State& state, tarvex_records::map_keys::MapScopes scopes);

} // namespace tarvex_ui::windows::map_editor
