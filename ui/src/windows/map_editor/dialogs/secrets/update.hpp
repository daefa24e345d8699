#pragma once

#include "model/area_index.hpp"
#include "windows/map_editor/update.hpp"

#include <string>

// The list of an area's secret parts: to find one on the canvas or unmark it. The cloud keeps
// the list; an unmark changes the map at once and is taken back when the cloud refuses it.
namespace tarvex_ui::windows::map_editor::dialogs {

using tarvex_cloud::shares::records::SecretEntity;

/// The marks naming exactly `entity` in `area`; an entity lacking what its kind needs (a room
/// without its number, say) names nothing.
[[nodiscard]] tarvex_maps::mapper::SecretMarks
secret_marks_for_entity(const AreaId& area, const SecretEntity& entity, bool secret);

/// The list's line for `entity`, in words of `area`; none (the area is not loaded): the short
/// forms.
[[nodiscard]] std::string secret_entity_description(const SecretEntity& entity,
                                                    const tarvex_maps::model::AreaIndex* area);

/// Opens the list of the shown area and loads it; nothing without a shown area.
[[nodiscard]] Update open_secrets(State& state);
/// Replaces the open dialog by the list of `area` and loads it.
[[nodiscard]] Update open_secrets_of(State& state, const AreaId& area);
/// Dropped unless the list of that area is open.
void secrets_loaded(State& state, secrets::SecretsLoaded loaded);
/// Closes the list and selects the part on the canvas, on its level.
void reveal_secret(State& state, const SecretEntity& entity);
/// Unmarks the part in memory before the next message and in the cloud after; the list stays
/// open.
[[nodiscard]] Update unmark_secret(State& state, const SecretEntity& entity);
/// The editor takes the maps a write left, and the inspector shows its marks.
void secret_marks_written(State& state, secrets::SecretMarksWritten written);
/// A refusal marks the part again (shown in the list when it is still open for that area);
/// a success loads the open list again.
[[nodiscard]] Update secret_unmarked(State& state, secrets::SecretUnmarked unmarked);

} // namespace tarvex_ui::windows::map_editor::dialogs
