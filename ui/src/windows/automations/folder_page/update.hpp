#pragma once

#include "windows/automations/context.hpp"
#include "windows/automations/folder_page/message.hpp"
#include "windows/automations/folder_page/state.hpp"
#include "windows/automations/page_update.hpp"

#include <expected>
#include <string>
#include <string_view>

// The folder page: creating, renaming or moving, switching and deleting folders. The folder
// switches live in `packages.json`; a folder's automations change only in their own records.
// The folder open is the window's page on show, `page` below when it is a folder's.

namespace tarvex_ui::windows::automations::folder_page {

/// Handles one message of the page.
[[nodiscard]] PageUpdate folder_page_update(FolderPageState& state, FolderPage* page,
                                            Message message, const AutomationsContext& context);

// The navigations that open the page.
[[nodiscard]] PageUpdate open_folder(std::string path, const AutomationsContext& context);
[[nodiscard]] PageUpdate new_folder(const AutomationsContext& context);

/// `ToggleEnabled` while a recorded folder is open: its switch is written at once.
[[nodiscard]] PageUpdate toggle_folder_enabled(FolderPage& page);

/// The folder path a Path field holds once its outer "/" are gone, or the first reason it is
/// no folder path ("Folder name cannot be empty", "Folder path cannot contain empty segments",
/// or a name check's text).
[[nodiscard]] std::expected<std::string, std::string> checked_folder_path(std::string_view text);

[[nodiscard]] PageUpdate folder_created(FolderPage* page, const files::change::CreateFolder& create,
                                        const files::ChangeOutcome& outcome,
                                        const AutomationsContext& context);
[[nodiscard]] PageUpdate folder_renamed(FolderPage* page, const files::change::RenameFolder& rename,
                                        const files::ChangeOutcome& outcome,
                                        const AutomationsContext& context);
[[nodiscard]] PageUpdate folder_deleted(FolderPage* page,
                                        const files::change::DeleteFolder& removal,
                                        const files::ChangeOutcome& outcome);
[[nodiscard]] PageUpdate folder_switched(FolderPage* page,
                                         const files::change::SetFolderEnabled& toggle,
                                         const files::ChangeOutcome& outcome,
                                         const AutomationsContext& context);

} // namespace tarvex_ui::windows::automations::folder_page
