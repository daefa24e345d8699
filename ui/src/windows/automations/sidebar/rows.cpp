#include "windows/automations/sidebar/rows.hpp"

#include "script_packages/package_names.hpp"
#include "windows/automations/sidebar/view.hpp"
#include "windows/automations/view_parts.hpp"

namespace tarvex_ui::windows::automations::sidebar {
namespace {

using blocks::StatusKind;
using components::runtime_automations::CreatorAutomations;

constexpr std::size_t kShownAutomations = 100;

struct Walk {
    const State& state;
    std::string folded_query;
    bool expand_all;
    std::vector<ListRow>& rows;

    bool matches(std::string_view folded_name) const {
        return search_matches(folded_query, folded_name);
    }
};

bool subtree_has_match(const Walk& walk, const FolderTree& tree) {
    for (const auto& [name, node] : tree) {
        if (walk.matches(node.facts.folded_name)) return true;
        const auto* folder = std::get_if<folder_tree::Folder>(&node.value);
        if (folder && subtree_has_match(walk, folder->entries)) return true;
    }
    return false;
}

bool kind_shown(SidebarFilter filter, folder_tree::ItemKind kind) {
    switch (filter) {
    case SidebarFilter::All:
        return true;
    case SidebarFilter::Aliases:
        return kind == folder_tree::ItemKind::Alias;
    case SidebarFilter::Triggers:
        return kind == folder_tree::ItemKind::Trigger;
    case SidebarFilter::Hotkeys:
        return kind == folder_tree::ItemKind::Hotkey;
    case SidebarFilter::Folders:
    case SidebarFilter::Modules:
    case SidebarFilter::Packages:
        return false;
    }
    return false;
}

bool flat_filter(SidebarFilter filter) {
    return filter == SidebarFilter::Aliases || filter == SidebarFilter::Triggers ||
           filter == SidebarFilter::Hotkeys;
}

// One level in two passes: the folders, each followed by its open contents, then the items.
void folder_rows(const Walk& walk, const FolderTree& tree, std::size_t depth,
                 const std::string& parent) {
    const SidebarFilter filter = walk.state.sidebar_filter;
    for (const auto& [name, node] : tree) {
        const auto* folder = std::get_if<folder_tree::Folder>(&node.value);
        if (!folder) continue;
        std::string path = parent.empty() ? name : parent + "/" + name;
        const bool collapsed = !walk.expand_all && walk.state.collapsed_folders.contains(path);
        ListRow row{.kind = ListRow::Kind::Folder,
                    .depth = depth,
                    .name = name,
                    .path = path,
                    .folder = std::nullopt,
                    .status = node.facts.status,
                    .glyph = kFolderGlyph};
        if (filter == SidebarFilter::Folders) {
            if (walk.matches(node.facts.folded_name)) walk.rows.push_back(std::move(row));
            continue;
        }
        if (filter == SidebarFilter::All &&
            (walk.folded_query.empty() || subtree_has_match(walk, folder->entries))) {
            row.chevron = true;
            row.collapsed = collapsed;
            walk.rows.push_back(std::move(row));
        }
        if (collapsed) continue;
        folder_rows(walk, folder->entries, depth + 1, path);
    }
    for (const auto& [name, node] : tree) {
        const std::optional<folder_tree::ItemKind> kind = folder_tree::kind_of(node);
        if (!kind || !kind_shown(filter, *kind) || !walk.matches(node.facts.folded_name)) {
            continue;
        }
        walk.rows.push_back(ListRow{.kind = ListRow::Kind::Item,
                                    .depth = flat_filter(filter) ? 0 : depth,
                                    .name = name,
                                    .path = parent,
                                    .folder = folder_tree::item_folder(node),
                                    .status = node.facts.status,
                                    .glyph = kind_glyph(*kind)});
    }
}

// The runtime aliases and triggers a module registered, folded behind a count row.
void script_automation_rows(const Walk& walk, const std::string& owner,
                            const CreatorAutomations& automations) {
    const std::size_t total = automations.aliases.size() + automations.triggers.size();
    if (total == 0) return;
    const bool expanded = walk.state.expanded_owners.contains(owner);
    walk.rows.push_back(ListRow{
        .kind = ListRow::Kind::OwnerCount, .path = owner, .expanded = expanded, .count = total});
    if (!expanded) return;
    const std::size_t limit = walk.state.owners_in_full.contains(owner) ? total : kShownAutomations;
    std::size_t shown = 0;
    const auto add = [&](const auto& entries, std::uint8_t kind, char32_t glyph) {
        for (const auto& [name, entry] : entries) {
            if (shown >= limit) return;
            ++shown;
            walk.rows.push_back(
                ListRow{.kind = ListRow::Kind::ScriptAutomation,
                        .depth = 2,
                        .name = name,
                        .path = owner,
                        .status = entry.enabled ? StatusKind::Ok : StatusKind::Inactive,
                        .glyph = glyph,
                        .automation_kind = kind});
        }
    };
    add(automations.aliases, 0, kAliasGlyph);
    add(automations.triggers, 1, kTriggerGlyph);
    if (shown < total) {
        walk.rows.push_back(
            ListRow{.kind = ListRow::Kind::ShowMore, .path = owner, .count = total - shown});
    }
}

void module_rows(const Walk& walk) {
    for (const auto& module : walk.state.modules) {
        const std::string& name = module.relative_path;
        if (!walk.matches(tarvex_records::script_packages::to_unicode_lowercase(name))) continue;
        walk.rows.push_back(ListRow{.kind = ListRow::Kind::Module,
                                    .name = name,
                                    .status = StatusKind::Ok,
                                    .glyph = kModuleGlyph});
        if (const CreatorAutomations* registered =
                components::runtime_automations::find_item_by_name_key(walk.state.item_map, name)) {
            script_automation_rows(walk, "module:" + name, *registered);
        }
    }
}

// A section's label, taken back when no row follows it.
void open_section(std::vector<ListRow>& rows, std::string_view title) {
    rows.push_back(ListRow{.kind = ListRow::Kind::Section, .name = std::string(title)});
}
void close_section(std::vector<ListRow>& rows) {
    if (rows.back().kind == ListRow::Kind::Section) rows.pop_back();
}

float row_height(const ListRow& row) {
    return row.kind == ListRow::Kind::Section ? static_cast<float>(kListSectionHeight)
                                              : static_cast<float>(kListRowHeight);
}

std::shared_ptr<const SidebarRows> build_rows(const State& state) {
    auto built = std::make_shared<SidebarRows>();
    std::vector<ListRow>& rows = built->rows;
    const folder_tree::TreeSummary& counts = state.summary;
    rows.reserve(counts.aliases + counts.triggers + counts.hotkeys + counts.folders +
                 state.modules.size() + 2);
    const Walk walk{.state = state,
                    .folded_query =
                        tarvex_records::script_packages::to_unicode_lowercase(state.search_query),
                    .expand_all = !state.search_query.empty(),
                    .rows = rows};
    const SidebarFilter filter = state.sidebar_filter;
    if (filter == SidebarFilter::All || filter == SidebarFilter::Aliases ||
        filter == SidebarFilter::Triggers || filter == SidebarFilter::Hotkeys ||
        filter == SidebarFilter::Folders) {
        open_section(rows, "Scripts");
        folder_rows(walk, state.folder_tree, 0, "");
        close_section(rows);
    }
    if (filter == SidebarFilter::All || filter == SidebarFilter::Modules) {
        open_section(rows, "Modules");
        module_rows(walk);
        close_section(rows);
    }
    std::vector<float> heights;
    heights.reserve(rows.size());
    for (const ListRow& row : rows) {
        heights.push_back(row_height(row));
    }
    built->layout = std::make_shared<const tarvex_toolkit::lists::RowLayout>(
        std::move(heights), static_cast<float>(kListSpacing));
    return built;
}

bool same_rows_inputs(const SidebarMemo::RowsKey& key, const State& state) {
    return key.tree == state.tree_revision && key.search_query == state.search_query &&
           key.filter == state.sidebar_filter && key.collapsed_folders == state.collapsed_folders &&
           key.modules == state.modules && key.item_map == state.item_map &&
           key.expanded_owners == state.expanded_owners &&
           key.owners_in_full == state.owners_in_full;
}

SidebarMemo& sidebar_memo(const State& state) {
    if (!state.sidebar_memo) state.sidebar_memo = std::make_shared<SidebarMemo>();
    return *state.sidebar_memo;
}

} // namespace

std::shared_ptr<const SidebarRows> sidebar_rows(const State& state) {
    SidebarMemo& memo = sidebar_memo(state);
    if (memo.rows && memo.rows_key && same_rows_inputs(*memo.rows_key, state)) return memo.rows;
    memo.rows = build_rows(state);
    memo.rows_key = SidebarMemo::RowsKey{.tree = state.tree_revision,
                                         .search_query = state.search_query,
                                         .filter = state.sidebar_filter,
                                         .collapsed_folders = state.collapsed_folders,
                                         .modules = state.modules,
                                         .item_map = state.item_map,
                                         .expanded_owners = state.expanded_owners,
                                         .owners_in_full = state.owners_in_full};
    return memo.rows;
}

SidebarSelection row_selection(const ListRow& row) {
    switch (row.kind) {
    case ListRow::Kind::Folder:
        return selection::Folder{row.path};
    case ListRow::Kind::Item:
        return selection::Item{row.name, row.folder};
    case ListRow::Kind::Module:
        return selection::Module{row.name};
    case ListRow::Kind::ScriptAutomation:
        return selection::ScriptAutomation{row.path, row.name, row.automation_kind};
    case ListRow::Kind::Section:
    case ListRow::Kind::OwnerCount:
    case ListRow::Kind::ShowMore:
        return selection::Nothing{};
    }
    return selection::Nothing{};
}

std::optional<Message> row_press(const ListRow& row) {
    switch (row.kind) {
    case ListRow::Kind::Folder:
        return SelectFolder{row.path};
    case ListRow::Kind::Item:
        return SelectItem{row.name, row.folder};
    case ListRow::Kind::Module:
        return SelectModule{row.name};
    case ListRow::Kind::ScriptAutomation:
        return SelectScriptAutomation{row.path, row.name, row.automation_kind};
    case ListRow::Kind::OwnerCount:
        return ToggleScriptGroup{row.path};
    case ListRow::Kind::ShowMore:
        return ToggleScriptSubgroup{row.path};
    case ListRow::Kind::Section:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::size_t> selected_row(const SidebarRows& rows,
                                        const SidebarSelection& selection) {
    if (std::holds_alternative<selection::Nothing>(selection)) return std::nullopt;
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        if (row_selection(rows.rows[i]) == selection) return i;
    }
    return std::nullopt;
}

} // namespace tarvex_ui::windows::automations::sidebar
