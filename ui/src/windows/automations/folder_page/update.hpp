#pragma once

#include "windows/automations/steps.hpp"

// The folder page: creating, renaming or moving, switching and deleting folders. The folder
// switches live in `packages.json`; a folder's automations change only in their own records.

namespace tarvex_ui::windows::automations::folder_page {

/// Handles one message of the page.
[[nodiscard]] Update folder_page_update(State& state, Message message);

// The navigations that open the page.

[[nodiscard]] Update handle(State& state, SelectFolder open);
[[nodiscard]] Update handle(State& state, NewFolder);

[[nodiscard]] Update handle(State& state, FolderNameChanged edit);
[[nodiscard]] Update handle(State& state, CreateFolder);
[[nodiscard]] Update handle(State& state, AskDeleteFolder);
[[nodiscard]] Update handle(State& state, CancelDeleteFolder);
[[nodiscard]] Update handle(State& state, DeleteFolder removal);

/// `ToggleEnabled` while a recorded folder is open: its switch is written at once.
[[nodiscard]] Update toggle_folder_enabled(State& state, FolderPage& page);

/// The folder path a Path field holds once its outer "/" are gone, or the first reason it is
/// no folder path ("Folder name cannot be empty", "Folder path cannot contain empty segments",
/// or a name check's text).
[[nodiscard]] std::expected<std::string, std::string> checked_folder_path(std::string_view text);

[[nodiscard]] Update folder_created(State& state, const files::change::CreateFolder& create,
                                    const files::ChangeOutcome& outcome);
[[nodiscard]] Update folder_renamed(State& state, const files::change::RenameFolder& rename,
                                    const files::ChangeOutcome& outcome);
[[nodiscard]] Update folder_deleted(State& state, const files::change::DeleteFolder& removal,
                                    const files::ChangeOutcome& outcome);
[[nodiscard]] Update folder_switched(State& state, const files::change::SetFolderEnabled& toggle,
                                     const files::ChangeOutcome& outcome);

} // namespace tarvex_ui::windows::automations::folder_page
