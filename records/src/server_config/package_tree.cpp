#include "server_config/package_tree.hpp"

#include "files/read_file.hpp"
#include "record_files/path_pieces.hpp"
#include "record_files/quoted_text.hpp"
#include "record_files/record_file.hpp"
#include "server_config/server_folder.hpp"

#include <fmt/format.h>

#include <system_error>

namespace tarvex_records::server_config {
namespace {

namespace files = tarvex_platform::files;
using tarvex_platform::Error;
using tarvex_platform::Result;

constexpr std::string_view kTreeFileName = "packages.json";

// Whether some folder of `tree` lies more than `allowed` levels down; stops looking as soon
// as one does, so a degenerate tree costs no more than the limit.
bool deeper_than(const PackageTree& tree, int allowed) {
    if (tree.empty()) return false;
    if (allowed == 0) return true;
    for (const auto& [name, node] : tree) {
        if (deeper_than(node.children, allowed - 1)) return true;
    }
    return false;
}

bool tree_text_loads(std::string_view text) {
    return json::from_text<PackageTree>(text).has_value();
}

} // namespace

Result<PackageTree> package_tree_from_json(json::Reader& reader) {
    PackageTree tree;
    if (auto read = json::read(reader, tree); !read)
        return std::unexpected(std::move(read.error()));
    return tree;
}

void package_tree_to_json(json::Writer& writer, const PackageTree& tree) {
    json::write(writer, tree);
}

Result<std::string> package_tree_to_text(const PackageTree& tree) {
    if (deeper_than(tree, kMaxPackageTreeDepth)) {
        return std::unexpected(Error(fmt::format(
            "the folder tree is nested more than {} folders deep, too deep to be read back",
            kMaxPackageTreeDepth)));
    }
    json::Writer writer;
    package_tree_to_json(writer, tree);
    return std::move(writer).finish();
}

Result<PackageTree> load_server_packages(const std::filesystem::path& home,
                                         std::string_view server) {
    const std::string read_message =
        fmt::format("Failed to read packages.json for server '{}'", server);
    auto dir = server_dir(home, server);
    if (!dir) return std::unexpected(std::move(dir.error()).context(read_message));
    auto text = files::read_text_file_if_exists(*dir / kTreeFileName);
    if (!text) return std::unexpected(std::move(text.error()).context(read_message));
    if (!*text) return PackageTree{};
    auto tree = json::from_text<PackageTree>(**text);
    if (!tree) {
        return std::unexpected(
            std::move(tree.error())
                .context(fmt::format("Failed to parse packages.json for server '{}'", server)));
    }
    return tree;
}

Result<void> save_server_packages(const std::filesystem::path& home, std::string_view server,
                                  const PackageTree& tree) {
    auto dir = server_dir(home, server);
    if (!dir) {
        return std::unexpected(
            std::move(dir.error())
                .context(fmt::format("Failed to write packages.json for server '{}'", server)));
    }
    std::error_code failure;
    if (!std::filesystem::is_directory(*dir, failure)) {
        return std::unexpected(Error("Server directory not found or not a directory: " +
                                     tarvex_records::record_files::quoted_path(*dir)));
    }
    auto text = package_tree_to_text(tree);
    if (!text) {
        return std::unexpected(
            std::move(text.error())
                .context(fmt::format("Failed to serialize package tree for server '{}'", server)));
    }
    const std::filesystem::path file = *dir / kTreeFileName;
    return tarvex_platform::with_context(
        tarvex_records::record_files::replace_record_file(file, std::move(*text), tree_text_loads),
        fmt::format("Failed to write packages.json for server '{}' at {}", server, file.string()));
}

std::optional<PackageNode> package_tree_take_node(PackageTree& tree, std::string_view path) {
    const std::vector<std::string_view> pieces = tarvex_records::record_files::path_pieces(path);
    if (pieces.empty()) return std::nullopt;
    PackageTree* level = &tree;
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        const auto found = level->find(std::string(pieces[i]));
        if (found == level->end()) return std::nullopt;
        level = &found->second.children;
    }
    const auto found = level->find(std::string(pieces.back()));
    if (found == level->end()) return std::nullopt;
    PackageNode node = std::move(found->second);
    level->erase(found);
    return node;
}

void package_tree_folder_paths(const PackageTree& tree, std::string_view prefix,
                               std::vector<std::string>& out) {
    for (const auto& [name, node] : tree) {
        std::string path = prefix.empty() ? name : fmt::format("{}/{}", prefix, name);
        out.push_back(path);
        package_tree_folder_paths(node.children, path, out);
    }
}

bool package_tree_path_enabled(std::string_view path, const PackageTree& tree) {
    const PackageTree* level = &tree;
    for (std::string_view piece : tarvex_records::record_files::path_pieces(path)) {
        const auto found = level->find(std::string(piece));
        if (found == level->end() || !found->second.enabled) return false;
        level = &found->second.children;
    }
    return true;
}

bool package_tree_path_switched_off(std::string_view path, const PackageTree& tree) {
    const PackageTree* level = &tree;
    for (std::string_view piece : tarvex_records::record_files::path_pieces(path)) {
        const auto found = level->find(std::string(piece));
        if (found == level->end()) return false;
        if (!found->second.enabled) return true;
        level = &found->second.children;
    }
    return false;
}

PackageNode* package_tree_ensure_node(PackageTree& tree, std::string_view path) {
    PackageTree* level = &tree;
    PackageNode* node = nullptr;
    for (std::string_view piece : tarvex_records::record_files::path_pieces(path)) {
        node = &(*level)[std::string(piece)];
        level = &node->children;
    }
    return node;
}

} // namespace tarvex_records::server_config
