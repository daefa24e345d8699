#pragma once

#include "windows/automations/folder_tree/folder_tree.hpp"
#include "windows/automations/folder_tree/tree_load.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// What the automations window changes in a server's files. Each change reads the file it
// touches under its lock, changes only its own records and writes it back, so what a script
// or a hand edit put there meanwhile stays; then the window's view of the files is read again.

namespace tarvex_ui::windows::automations::files {

using folder_tree::ItemKind;
using folder_tree::ItemRef;

/// A stored record of one kind.
using ItemRecord = std::variant<folder_tree::AliasDefinition, folder_tree::HotkeyDefinition,
                                folder_tree::TriggerDefinition>;

/// Whether a hotkey's stored key and modifiers are replaced by the saved record's: only when a
/// chord was recorded, so opening and saving keeps texts this program would not write.
enum class KeyRewrite : std::uint8_t { Keep, FromChord };

/// What becomes of a deleted folder's automations.
enum class FolderDeleteMode : std::uint8_t { MoveToParent, DeleteScripts };

namespace change {
/// Stores `record` under `name`, replacing the `stored` record (none: a new one). Fields the
/// form does not edit (a trigger's prompt flag) keep the file's value.
struct SaveItem {
    std::optional<ItemRef> stored;
    std::string name;
    ItemRecord record;
    KeyRewrite keys = KeyRewrite::Keep;
};
struct SetItemFolder {
    ItemRef item;
    std::optional<std::string> folder;
};
struct SetItemEnabled {
    ItemRef item;
    bool enabled = true;
};
struct DeleteItems {
    std::vector<ItemRef> items;
};
/// Records the folder `path` (and those above it) switched on where they are not recorded.
struct CreateFolder {
    std::string path;
};
/// Moves the record of `from` to `to`, onto a recorded one by merging (the moved switches
/// win), and the listed items from `from` (or below it) to the same place below `to`.
struct RenameFolder {
    std::string from;
    std::string to;
    std::vector<ItemRef> items;
};
/// Drops the record of `path` with its subfolders; the listed items go to its parent folder
/// or are deleted.
struct DeleteFolder {
    std::string path;
    FolderDeleteMode mode = FolderDeleteMode::MoveToParent;
    std::vector<ItemRef> items;
};
/// Records the folder's switch, recording the folder when it was not.
struct SetFolderEnabled {
    std::string path;
    bool enabled = true;
};
/// Writes a new module file below the server's "modules" folder; an existing one is refused.
struct CreateModule {
    std::string name;
    std::string text;
};
struct SaveModule {
    std::string name;
    std::filesystem::path file;
    std::string text;
};
} // namespace change

using FileChange = std::variant<change::SaveItem, change::SetItemFolder, change::SetItemEnabled,
                                change::DeleteItems, change::CreateFolder, change::RenameFolder,
                                change::DeleteFolder, change::SetFolderEnabled,
                                change::CreateModule, change::SaveModule>;

struct ChangeOutcome {
    /// Why the change was not made, for the page to show; none when it was.
    std::optional<std::string> error;
    /// The files as they are after the change (also after a refused one); none for module
    /// changes, which touch no automation file.
    std::optional<folder_tree::LoadedAutomations> reloaded;
};

/// Makes `change` in the files of `server` below `home` and reads them again. Never throws;
/// every failure is the outcome's error, worded for the page ("Failed to save: ...",
/// "Failed to save folders: ...", "Name already in use", "A module named '<name>' already
/// exists", ...). Blocking file work: run it off the GUI thread.
[[nodiscard]] ChangeOutcome apply_file_change(const std::optional<std::filesystem::path>& home,
                                              std::string_view server, const FileChange& change);

/// The folder that holds `path`'s folder; none for a top-level folder.
[[nodiscard]] std::optional<std::string> parent_folder(std::string_view path);

/// `folder` with its leading `from` replaced by `to` (`folder` is `from` or below it).
[[nodiscard]] std::string moved_folder(std::string_view folder, std::string_view from,
                                       std::string_view to);

} // namespace tarvex_ui::windows::automations::files
