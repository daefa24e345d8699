#include "windows/automations/folder_tree/folder_tree.hpp"

#include "script_packages/package_names.hpp"
#include "variant/overloaded.hpp"

#include <fmt/format.h>

namespace tarvex_ui::windows::automations::folder_tree {
namespace {

using tarvex_platform::variant::Overloaded;

// The pieces of a folder path, empty ones kept: a path is a list of folder names.
std::vector<std::string_view> folder_pieces(std::string_view path) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        pieces.push_back(path.substr(start, slash - start));
        if (slash == std::string_view::npos) return pieces;
        start = slash + 1;
    }
}

std::string joined(const std::vector<std::string_view>& pieces, std::size_t count) {
    std::string path;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) path += '/';
        path += pieces[i];
    }
    return path;
}

void collect_within(const FolderTree& tree, std::string_view path, std::vector<ItemRef>& out) {
    for (const auto& [name, node] : tree) {
        if (const auto* folder = std::get_if<Folder>(&node.value)) {
            collect_within(folder->entries, path, out);
            continue;
        }
        if (!folder_within(item_folder(node), path)) continue;
        if (auto ref = item_ref(name, node)) out.push_back(std::move(*ref));
    }
}

} // namespace

std::string_view kind_word(ItemKind kind) {
    switch (kind) {
    case ItemKind::Alias:
        return "alias";
    case ItemKind::Hotkey:
        return "hotkey";
    case ItemKind::Trigger:
        return "trigger";
    }
    return "alias";
}

bool is_folder(const AutomationTreeNode& node) {
    return std::holds_alternative<Folder>(node.value);
}

std::optional<ItemKind> kind_of(const AutomationTreeNode& node) {
    return std::visit(Overloaded{
                          [](const AliasDefinition&) { return std::optional(ItemKind::Alias); },
                          [](const HotkeyDefinition&) { return std::optional(ItemKind::Hotkey); },
                          [](const TriggerDefinition&) { return std::optional(ItemKind::Trigger); },
                          [](const Folder&) { return std::optional<ItemKind>(); },
                      },
                      node.value);
}

const std::optional<std::string>& item_folder(const AutomationTreeNode& node) {
    static const std::optional<std::string> kNone;
    return std::visit(Overloaded{
                          [](const AliasDefinition& alias) -> const auto& { return alias.package;
}
, [](const HotkeyDefinition& hotkey) -> const auto& { return hotkey.package; }
, [](const TriggerDefinition& trigger) -> const auto& { return trigger.package; }
, [](const Folder&) -> const auto& { return kNone; }
,
} // namespace tarvex_ui::windows::automations::folder_tree
,
                      node.value);
}

bool item_enabled(const AutomationTreeNode& node) {
    return std::visit(Overloaded{
                          [](const AliasDefinition& alias) { return alias.enabled; },
                          [](const HotkeyDefinition& hotkey) { return hotkey.enabled; },
                          [](const TriggerDefinition& trigger) { return trigger.enabled; },
                          [](const Folder&) { return true; },
                      },
                      node.value);
}

std::expected<FolderTree*, std::string>
insert_item_at_folder_path(FolderTree& tree, const std::optional<std::string>& path) {
    if (!path) return &tree;
    const std::vector<std::string_view> pieces = folder_pieces(*path);
    FolderTree* level = &tree;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        auto [at, inserted] =
            level->try_emplace(std::string(pieces[i]), AutomationTreeNode{.value = Folder{}});
        auto* folder = std::get_if<Folder>(&at->second.value);
        if (!folder) {
            return std::unexpected(
                fmt::format("Failed to load a script which belongs in '{}', which is not a folder",
                            joined(pieces, i + 1)));
        }
        level = &folder->entries;
    }
    return level;
}

const FolderTree* find_folder(const FolderTree& tree, std::string_view path) {
    const FolderTree* level = &tree;
    for (std::string_view piece : folder_pieces(path)) {
        const auto found = level->find(std::string(piece));
        if (found == level->end()) return nullptr;
        const auto* folder = std::get_if<Folder>(&found->second.value);
        if (!folder) return nullptr;
        level = &folder->entries;
    }
    return level;
}

const AutomationTreeNode* find_item(const FolderTree& tree, std::string_view name,
                                    const std::optional<std::string>& folder) {
    const FolderTree* level = folder ? find_folder(tree, *folder) : &tree;
    if (!level) return nullptr;
    const auto found = level->find(std::string(name));
    if (found == level->end() || is_folder(found->second)) return nullptr;
    return &found->second;
}

bool tree_has_name_ci(const FolderTree& tree, std::string_view name) {
    for (const auto& [entry, node] : tree) {
        if (tarvex_records::script_packages::eq_trimmed_lowercase(entry, name)) return true;
        const auto* folder = std::get_if<Folder>(&node.value);
        if (folder && tree_has_name_ci(folder->entries, name)) return true;
    }
    return false;
}

void collect_folder_paths(const FolderTree& tree, std::string_view prefix,
                          std::vector<std::string>& out) {
    for (const auto& [name, node] : tree) {
        const auto* folder = std::get_if<Folder>(&node.value);
        if (!folder) continue;
        std::string path = prefix.empty() ? name : fmt::format("{}/{}", prefix, name);
        out.push_back(path);
        collect_folder_paths(folder->entries, path, out);
    }
}

bool folder_within(const std::optional<std::string>& folder, std::string_view path) {
    if (!folder) return false;
    if (*folder == path) return true;
    return folder->size() > path.size() && folder->starts_with(path) &&
           (*folder)[path.size()] == '/';
}

std::vector<ItemRef> items_within(const FolderTree& tree, std::string_view path) {
    std::vector<ItemRef> found;
    collect_within(tree, path, found);
    return found;
}

std::optional<ItemRef> item_ref(std::string_view name, const AutomationTreeNode& node) {
    const std::optional<ItemKind> kind = kind_of(node);
    if (!kind) return std::nullopt;
    return ItemRef{.kind = *kind, .name = std::string(name), .folder = item_folder(node)};
}

} // namespace tarvex_ui::windows::automations::folder_tree
