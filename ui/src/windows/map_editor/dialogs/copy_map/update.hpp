#pragma once

#include "windows/map_editor/update.hpp"

#include <string>

// The copy dialog: a shared map copied into the user's own maps (or its whole folder), an own
// map duplicated. The cloud makes the copy; the window shows it once the sync brings it.
namespace tarvex_ui::windows::map_editor::dialogs {

/// "Copying isn't available for this map." for a refusal, else the error's own text.
[[nodiscard]] std::string copy_error_text(const tarvex_cloud::cloud_api::CloudError& error);

/// Opens the dialog for the shown map when the user may copy it (a shared map with the copy
/// right) or, with `duplicate`, when the user owns it; else nothing.
void open_copy_dialog(State& state, bool duplicate);
void copy_name_changed(State& state, std::string text);
/// Starts the copy under the trimmed name; nothing while one runs or for an empty name.
[[nodiscard]] Update copy_submit(State& state);
[[nodiscard]] Update copy_whole_atlas(State& state);
/// A made copy closes whatever dialog is open and shows once the snapshot holds it; a
/// duplicate starts switched off for finding the player.
[[nodiscard]] Update copy_finished(State& state, CopyFinished finished);
/// The folder's copy: what it copied and skipped, in the dialog that stays open.
[[nodiscard]] Update atlas_copy_finished(State& state, AtlasCopyFinished finished);

/// Shows the map the cloud made once the snapshot holds it.
[[nodiscard]] Update show_pending_area(State& state);

} // namespace tarvex_ui::windows::map_editor::dialogs
