#include "windows/automations/palette/entries.hpp"

#include "script_packages/package_names.hpp"
#include "server_config/package_tree.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace tarvex_ui::windows::automations::palette {
namespace {

using blocks::StatusKind;
using tarvex_records::script_packages::to_unicode_lowercase;

constexpr std::string_view kCreate = "Create";
constexpr std::string_view kGo = "Go";
constexpr std::string_view kMove = "Move";
constexpr std::string_view kJumpTo = "Jump to";

// Keeps entries against a lower-cased query; an empty query keeps everything.
class Filter {
public:
    explicit Filter(std::string_view query) : query_(to_unicode_lowercase(query)) {
        for (std::string_view group : {kCreate, kGo, kMove, kJumpTo}) {
            if (!query_.empty() && to_unicode_lowercase(group).find(query_) != std::string::npos) {
                groups_.push_back(group);
            }
        }
    }

    [[nodiscard]] bool keeps(std::string_view group, std::string_view folded_title) const {
        if (query_.empty()) return true;
        if (folded_title.find(query_) != std::string_view::npos) return true;
        return std::ranges::find(groups_, group) != groups_.end();
    }

private:
    std::string query_;
    std::vector<std::string_view> groups_;
};

struct Builder {
    const Filter& filter;
    std::vector<PaletteEntry>& entries;

    void add(PaletteEntry entry, std::string_view folded_title) {
        if (filter.keeps(entry.group, folded_title)) entries.push_back(std::move(entry));
    }
    void add(PaletteEntry entry) {
        const std::string folded = to_unicode_lowercase(entry.title);
        add(std::move(entry), folded);
    }
};

void add_commands(Builder& builder) {
    const auto command = [&](std::string_view group, std::string title, PaletteCommand message) {
        builder.add(PaletteEntry{.badge = std::nullopt,
                                 .group = group,
                                 .title = std::move(title),
                                 .command = std::move(message),
                                 .status = std::nullopt});
    };
    command(kCreate, "Create alias", NewAlias{});
    command(kCreate, "Create trigger", NewTrigger{});
    command(kCreate, "Create hotkey", NewHotkey{});
    command(kCreate, "Create folder", NewFolder{});
    command(kCreate, "Create module", NewModule{});
    command(kCreate, "Create package", NewPackage{});
    command(kGo, "Discover packages", OpenDiscover{});
    command(kGo, "Private & shared packages", OpenPrivateShared{});
    command(kGo, "Session store & events", ShowSessionStore{});
    command(kGo, "Reload all scripts", ReloadAll{});
}

StatusKind folder_status(const State& state, std::string_view path) {
    return tarvex_records::server_config::package_tree_path_switched_off(path, state.package_tree)
               ? StatusKind::Inactive
               : StatusKind::Ok;
}

void add_moves(Builder& builder, const State& state) {
    const auto* item = std::get_if<selection::Item>(&state.selection);
    if (!item) return;
    if (item->folder) {
        builder.add(PaletteEntry{.badge = "folder",
                                 .group = kMove,
                                 .title = fmt::format("Move {} to top level", item->name),
                                 .command = SetItemFolder{std::nullopt},
                                 .status = std::nullopt});
    }
    std::vector<std::string> paths;
    folder_tree::collect_folder_paths(state.folder_tree, "", paths);
    std::ranges::sort(paths);
    for (std::string& path : paths) {
        if (item->folder == path) continue;
        const StatusKind status = folder_status(state, path);
        std::string title = fmt::format("Move {} to {}", item->name, path);
        builder.add(PaletteEntry{.badge = "folder",
                                 .group = kMove,
                                 .title = std::move(title),
                                 .command = SetItemFolder{std::move(path)},
                                 .status = status});
    }
}

void add_jumps(Builder& builder, const FolderTree& tree, std::string_view parent) {
    for (const auto& [name, node] : tree) {
        if (const auto* folder = std::get_if<folder_tree::Folder>(&node.value)) {
            std::string path = parent.empty() ? name : fmt::format("{}/{}", parent, name);
            builder.add(PaletteEntry{.badge = "folder",
                                     .group = kJumpTo,
                                     .title = name,
                                     .command = SelectFolder{path},
                                     .status = std::nullopt},
                        node.facts.folded_name);
            add_jumps(builder, folder->entries, path);
            continue;
        }
        const folder_tree::ItemKind kind = *folder_tree::kind_of(node);
        builder.add(PaletteEntry{.badge = folder_tree::kind_word(kind),
                                 .group = kJumpTo,
                                 .title = name,
                                 .command = SelectItem{name, folder_tree::item_folder(node)},
                                 .status = node.facts.status},
                    node.facts.folded_name);
    }
}

std::string last_segment(std::string_view text) {
    const std::size_t slash = text.rfind('/');
    return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

void add_packages(Builder& builder, const State& state) {
    for (const auto& installed : state.installed_packages) {
        builder.add(
            PaletteEntry{.badge = "package",
                         .group = kJumpTo,
                         .title = last_segment(installed.specifier),
                         .command = OpenInstalledPackage{installed.specifier},
                         .status = installed.enabled ? StatusKind::Ok : StatusKind::Inactive});
    }
    for (const std::string& local : state.local_packages) {
        builder.add(PaletteEntry{.badge = "package",
                                 .group = kJumpTo,
                                 .title = local,
                                 .command = SelectPackage{local},
                                 .status = StatusKind::Ok});
    }
}

} // namespace

std::vector<PaletteEntry> automations_palette_view(const State& state) {
    const Filter filter(state.palette_query);
    std::vector<PaletteEntry> entries;
    Builder builder{.filter = filter, .entries = entries};
    add_commands(builder);
    add_moves(builder, state);
    add_jumps(builder, state.folder_tree, "");
    add_packages(builder, state);
    return entries;
}

} // namespace tarvex_ui::windows::automations::palette
