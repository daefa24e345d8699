#pragma once

#include "automations/aliases.hpp"
#include "automations/hotkeys.hpp"
#include "automations/triggers.hpp"
#include "blocks/status_dot.hpp"

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A server's aliases, triggers and hotkeys placed in the folders their `package` paths name:
// what the automations window shows and edits. The files stay the truth: the tree is read
// from them and never written back whole.

namespace tarvex_ui::windows::automations::folder_tree {

using blocks::StatusKind;
using tarvex_records::automations::AliasDefinition;
using tarvex_records::automations::HotkeyDefinition;
using tarvex_records::automations::TriggerDefinition;

/// The three kinds of stored automation, each with a file of its own.
enum class ItemKind : std::uint8_t { Alias, Hotkey, Trigger };

/// The word a kind is shown with: "alias", "hotkey", "trigger".
[[nodiscard]] std::string_view kind_word(ItemKind kind);

struct AutomationTreeNode;

/// One folder's entries by name, in byte order; a name is used once per folder.
using FolderTree = std::map<std::string, AutomationTreeNode>;

struct Folder {
    FolderTree entries;
    bool operator==(const Folder&) const = default;
};

/// What the window works out about an entry whenever the tree or the folder switches change,
/// so views and counts never compile a pattern or fold a name again.
struct NodeFacts {
    /// An item: Inactive when it or a folder above it is switched off, else Error when a
    /// pattern does not compile, else Ok. A folder: Inactive when it or a folder above it is
    /// switched off, else Ok.
    StatusKind status = StatusKind::Ok;
    /// A pattern does not compile, whatever the switches say.
    bool broken_pattern = false;
    /// The name in lower case, for the sidebar's search.
    std::string folded_name;
    bool operator==(const NodeFacts&) const = default;
};

struct AutomationTreeNode {
    std::variant<AliasDefinition, HotkeyDefinition, TriggerDefinition, Folder> value;
    NodeFacts facts{};
    bool operator==(const AutomationTreeNode&) const = default;
};

/// Names one stored automation: its kind, its name (the key of its file) and its folder.
struct ItemRef {
    ItemKind kind = ItemKind::Alias;
    std::string name;
    std::optional<std::string> folder;
    bool operator==(const ItemRef&) const = default;
};

[[nodiscard]] bool is_folder(const AutomationTreeNode& node);
/// The kind of an item; none for a folder.
[[nodiscard]] std::optional<ItemKind> kind_of(const AutomationTreeNode& node);
/// The folder path an item's record names; none for a folder or an item at the top level.
[[nodiscard]] const std::optional<std::string>& item_folder(const AutomationTreeNode& node);
/// Whether an item is switched on itself; a folder answers true.
[[nodiscard]] bool item_enabled(const AutomationTreeNode& node);

/// The entries of the folder at `path` (split at every "/", an empty piece naming a folder
/// with the empty name), creating missing folders; the top level for no path. Fails with
/// "Failed to load a script which belongs in '<path up to it>', which is not a folder" when a
/// piece names an item; folders made before it stay.
[[nodiscard]] std::expected<FolderTree*, std::string>
insert_item_at_folder_path(FolderTree& tree, const std::optional<std::string>& path);

/// The entries of the folder at `path`, split at every "/" as above; none when a piece is
/// missing or names an item. The empty path names the folder with the empty name.
[[nodiscard]] const FolderTree* find_folder(const FolderTree& tree, std::string_view path);

/// The item named `name` in the folder at `folder` (the top level for none); never a folder.
[[nodiscard]] const AutomationTreeNode* find_item(const FolderTree& tree, std::string_view name,
                                                  const std::optional<std::string>& folder);

/// Whether any entry at any depth, folders included, has `name` once both are trimmed and
/// lower-cased.
[[nodiscard]] bool tree_has_name_ci(const FolderTree& tree, std::string_view name);

/// Every folder's path below `prefix` ("" at the top), a folder before its subfolders, siblings
/// in name order.
void collect_folder_paths(const FolderTree& tree, std::string_view prefix,
                          std::vector<std::string>& out);

/// Whether `folder` is `path` or lies below it.
[[nodiscard]] bool folder_within(const std::optional<std::string>& folder, std::string_view path);

/// Every item whose own folder path is `path` or lies below it, in tree order.
[[nodiscard]] std::vector<ItemRef> items_within(const FolderTree& tree, std::string_view path);

/// The reference of the item `node` stored under `name`; none for a folder.
[[nodiscard]] std::optional<ItemRef> item_ref(std::string_view name,
                                              const AutomationTreeNode& node);

} // namespace tarvex_ui::windows::automations::folder_tree
