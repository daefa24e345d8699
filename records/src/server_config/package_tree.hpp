#pragma once

#include "error/error.hpp"
#include "json/record.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The folders that group a server's aliases, triggers and hotkeys in the automations window,
// kept in `packages.json` in the server's folder. An automation names its folder by the folder
// names from the top down joined with "/".

namespace tarvex_records::server_config {

namespace json = tarvex_platform::json;

struct PackageNode;

/// Folders by name; names compare exactly and the order carries no meaning.
using PackageTree = std::map<std::string, PackageNode>;

/// One folder; it owns its subfolders.
struct PackageNode {
    /// Switched off, the folder's automations and everything below it do not run.
    bool enabled = true;
    PackageTree children{};

    bool operator==(const PackageNode&) const = default;
};

/// A node reads from an object or an array (enabled, then children), absent keys taking their
/// defaults, and is always written with both keys.
constexpr auto json_fields(json::Tag<PackageNode>) {
    return json::record("PackageNode", json::field("enabled", &PackageNode::enabled).or_default(),
                        json::field("children", &PackageNode::children).or_default());
}

/// Folders nested deeper than this cannot be read back: each folder takes two levels of the
/// JSON reader's nesting budget (its node and its children) and the top-level object one.
inline constexpr int kMaxPackageTreeDepth = (json::kNestingBudget - 2) / 2;

/// Reads a tree (an object of folder name to node) at the reader's position. A folder named
/// twice in one object keeps its later node. Errors are the reader's.
[[nodiscard]] tarvex_platform::Result<PackageTree> package_tree_from_json(json::Reader& reader);

/// Writes `tree` as an object of folder name to node.
void package_tree_to_json(json::Writer& writer, const PackageTree& tree);

/// The tree as `packages.json` holds it, pretty-printed. Fails for a tree nested deeper than
/// `kMaxPackageTreeDepth` folders, which could never be read back.
[[nodiscard]] tarvex_platform::Result<std::string> package_tree_to_text(const PackageTree& tree);

/// The tree in `packages.json` of the server `server` below `home`; empty when the file is
/// missing. Fails with "Failed to read packages.json for server '<name>'" or "Failed to parse
/// packages.json for server '<name>'" and the step's error as cause.
[[nodiscard]] tarvex_platform::Result<PackageTree>
load_server_packages(const std::filesystem::path& home, std::string_view server);

/// Replaces the server's `packages.json`, atomically under its path lock, keeping aside an old
/// file that would not load. The server folder must exist ("Server directory not found or
/// not a directory: <quoted path>"). Fails with "Failed to serialize package tree for server
/// '<name>'" (a tree too deep to read back) or "Failed to write packages.json for server
/// '<name>' at <path>".
[[nodiscard]] tarvex_platform::Result<void> save_server_packages(const std::filesystem::path& home,
                                                                 std::string_view server,
                                                                 const PackageTree& tree);

/// Removes the folder at `path` ("/" between names; empty pieces ignored) with its whole
/// subtree and returns it; none, with the tree unchanged, when there is no such folder.
[[nodiscard]] std::optional<PackageNode> package_tree_take_node(PackageTree& tree,
                                                                std::string_view path);

/// Appends the path of every folder of `tree` to `out`, each before its subfolders; `prefix`
/// is the path of the folder holding `tree` ("" at the top).
void package_tree_folder_paths(const PackageTree& tree, std::string_view prefix,
                               std::vector<std::string>& out);

/// Whether every folder along `path` exists and is switched on; the empty path is.
[[nodiscard]] bool package_tree_path_enabled(std::string_view path, const PackageTree& tree);

/// Whether a folder along `path` is recorded switched off. A folder the tree does not record
/// is on, and so is everything below it that the tree does not record either: only a switch
/// the user turned off stops the automations in and below it. The empty path is on.
[[nodiscard]] bool package_tree_path_switched_off(std::string_view path, const PackageTree& tree);

/// The recorded folder at `path`, creating the missing folders on the way (switched on);
/// none for a path without a folder name.
[[nodiscard]] PackageNode* package_tree_ensure_node(PackageTree& tree, std::string_view path);

} // namespace tarvex_records::server_config
