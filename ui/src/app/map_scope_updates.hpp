#pragma once

#include "app/app_message.hpp"
#include "app/app_state.hpp"
#include "task/task.hpp"

#include <optional>
#include <string>

namespace tarvex_ui::app {

using tarvex_records::map_keys::ScopeTarget;
using MapScopeTask = tarvex_toolkit::task::Task<AppMessage>;

// Map scopes that follow what a session does with its maps: a map its scripts use, or that
// the player stays in, is tied to the session's server (with an Undo notice); a map a script
// creates while signed in is tied silently; a room matched in a map of other servers only
// offers to show that map here too. Only maps of the local tier are scoped: session maps and
// cloud maps never are.

/// What a scope of the area would apply to: its atlas when the mapper knows it has one, else
/// the area itself; none for a session map or a cloud map.
[[nodiscard]] std::optional<ScopeTarget> map_scope_target(const tarvex_maps::mapper::Mapper& mapper,
                                                          const AreaId& area);
/// The target's name as the mapper knows it: an area's name, an atlas's as an area filed in it
/// carries it, else as the storage's atlas record has it; "This map" when neither knows it.
[[nodiscard]] std::string map_display_name(const tarvex_maps::mapper::Mapper& mapper,
                                           const ScopeTarget& target);

/// Hands the changed scopes to every session's mapper and every map editor, then writes
/// `map-scopes.json` in the background.
[[nodiscard]] MapScopeTask write_map_scopes(AppState& state);
/// Gives a map editor's mapper the areas and atlases scoped to `server`, as the task runs.
[[nodiscard]] MapScopeTask hand_editor_map_scopes(windows::map_editor::SharedMapperHandle mapper,
                                                  const tarvex_records::map_keys::MapScopes& scopes,
                                                  const std::string& server);

/// A script found a path or a room in `area`.
[[nodiscard]] MapScopeTask associate_used_map(AppState& state, SessionId session,
                                              const AreaId& area);
/// The session reported the player in `area`; the tenth report in a row in one unscoped map
/// ties it.
[[nodiscard]] MapScopeTask track_current_map(AppState& state, SessionId session,
                                             const AreaId& area);
/// A script created `area`.
[[nodiscard]] MapScopeTask associate_created_map(AppState& state, SessionId session,
                                                 const AreaId& area);
/// A room lookup matched in `target`, named `name` when the script knew it.
[[nodiscard]] MapScopeTask notify_map_match_elsewhere(AppState& state, SessionId session,
                                                      const ScopeTarget& target,
                                                      std::optional<std::string> name);
/// What the session's runtime reported of its maps, as the scope updates take it: a map used,
/// the player's location, a map created, a room matched elsewhere. Other events: no task.
[[nodiscard]] MapScopeTask
map_scope_event(AppState& state, SessionId session,
                const tarvex_core::session::runtime::SessionEvent& event);

/// The user pressed the session notice's button.
[[nodiscard]] MapScopeTask apply_map_notice_action(AppState& state, SessionId session);

} // namespace tarvex_ui::app
