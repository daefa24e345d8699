// The automations sidebar as rows: the tree of scripts, modules and packages, their marks
// and error counts, and which row a press selects.
#include "windows/automations/sidebar/rows.hpp"

#include "script_packages/package_names.hpp"
#include "variant/overloaded.hpp"
#include "windows/automations/sidebar/package_lines.hpp"
#include "windows/automations/sidebar/view.hpp"
#include "windows/automations/view_parts.hpp"

namespace tarvex_ui::windows::automations::sidebar {

/// Every folder and item in the order the sidebar lists them: each level's folders, each
/// followed by what it holds, then the level's items. Each entry carries the lines it can be
/// shown as, so a search or a fold only picks among them.
struct TreeLines {
    struct Entry {
        /// One past the last entry below a folder; the next entry after an item.
        std::uint32_t end = 0;
        bool folder = false;
        folder_tree::ItemKind kind = folder_tree::ItemKind::Alias;
        /// A folder's line with its chevron open; an item's line at its depth.
        ListRow line;
        /// A folder's line with its chevron closed; an item's line at depth 0, as the kind
        /// filters list items.
        ListRow other;
        /// A folder's line under the Folders filter, without a chevron.
        ListRow plain;
    };
    std::vector<Entry> entries;
    /// Each entry's name in lower case, side by side: a search reads these alone.
    std::vector<std::string> folded_names;
};

namespace {

using blocks::StatusKind;
using components::runtime_automations::CreatorAutomations;
using Entry = TreeLines::Entry;

constexpr std::size_t kShownAutomations = 100;

struct Walk {
    const SidebarState& sidebar;
    const AutomationsContext& context;
    std::string folded_query;
    SidebarRows& rows;

    bool matches(std::string_view folded_name) const {
        return search_matches(folded_query, folded_name);
    }
    void push(ListRow row) const {
        rows.own.push_back(std::move(row));
        rows.rows.push_back(&rows.own.back());
    }
};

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

void add_level(TreeLines& lines, const FolderTree& tree, std::size_t depth,
               const std::string& parent) {
    for (const auto& [name, node] : tree) {
        const auto* folder = std::get_if<folder_tree::Folder>(&node.value);
        if (!folder) continue;
        const std::size_t at = lines.entries.size();
        lines.folded_names.push_back(node.facts.folded_name);
        Entry& entry = lines.entries.emplace_back();
        entry.folder = true;
        entry.plain = ListRow{.kind = ListRow::Kind::Folder,
                              .depth = depth,
                              .name = name,
                              .path = parent.empty() ? name : parent + "/" + name,
                              .folder = std::nullopt,
                              .status = node.facts.status,
                              .glyph = kFolderGlyph};
        entry.line = entry.plain;
        entry.line.chevron = true;
        entry.other = entry.line;
        entry.other.collapsed = true;
        // The walk below grows the list: `entry` is not used past this point.
        const std::string path = entry.plain.path;
        add_level(lines, folder->entries, depth + 1, path);
        lines.entries[at].end = static_cast<std::uint32_t>(lines.entries.size());
    }
    for (const auto& [name, node] : tree) {
        const std::optional<folder_tree::ItemKind> kind = folder_tree::kind_of(node);
        if (!kind) continue;
        lines.folded_names.push_back(node.facts.folded_name);
        Entry& entry = lines.entries.emplace_back();
        entry.end = static_cast<std::uint32_t>(lines.entries.size());
        entry.kind = *kind;
        entry.line = ListRow{.kind = ListRow::Kind::Item,
                             .depth = depth,
                             .name = name,
                             .path = parent,
                             .folder = folder_tree::item_folder(node),
                             .status = node.facts.status,
                             .glyph = kind_glyph(*kind)};
        entry.other = entry.line;
        entry.other.depth = 0;
    }
}

std::shared_ptr<const TreeLines> tree_lines(const SidebarState& sidebar,
                                            const AutomationsContext& context) {
    SidebarMemo& memo = window_memo(sidebar);
    if (memo.lines && memo.lines_tree == context.tree_revision) return memo.lines;
    auto lines = std::make_shared<TreeLines>();
    const folder_tree::TreeSummary& counts = context.summary;
    const std::size_t count = counts.aliases + counts.triggers + counts.hotkeys + counts.folders;
    lines->entries.reserve(count);
    lines->folded_names.reserve(count);
    add_level(*lines, context.folder_tree, 0, "");
    memo.lines = std::move(lines);
    memo.lines_tree = context.tree_revision;
    return memo.lines;
}

// The entries whose names hold the query, in order. Typing on narrows the last search: only
// what it matched is looked at again.
const std::vector<std::uint32_t>& tree_matches(const Walk& walk,
                                               const std::shared_ptr<const TreeLines>& lines) {
    SidebarMemo::TreeSearch& last = window_memo(walk.sidebar).tree_search;
    const std::string& query = walk.folded_query;
    if (last.lines == lines && !last.folded_query.empty() &&
        query.find(last.folded_query) != std::string::npos) {
        if (query == last.folded_query) return last.matches;
        std::erase_if(last.matches,
                      [&](std::uint32_t i) { return !walk.matches(lines->folded_names[i]); });
    } else {
        last.matches.clear();
        for (std::size_t i = 0; i < lines->folded_names.size(); ++i) {
            if (walk.matches(lines->folded_names[i])) {
                last.matches.push_back(static_cast<std::uint32_t>(i));
            }
        }
    }
    last.lines = lines;
    last.folded_query = query;
    return last.matches;
}

// The tree's lines for the filter, the search and the folded folders. A search opens every
// folder and shows a folder while anything below it matches; the Folders filter lists the
// top-level folders.
void folder_rows(const Walk& walk, const std::shared_ptr<const TreeLines>& lines) {
    const std::vector<Entry>& entries = lines->entries;
    const SidebarFilter filter = walk.sidebar.filter;
    const bool expand_all = !walk.sidebar.search_query.empty();
    const bool searching = !walk.folded_query.empty();
    // How many entries before each one match: whether anything below a folder matches is
    // one subtraction.
    std::vector<std::uint32_t> matched_before;
    if (searching) {
        const std::vector<std::uint32_t>& matched = tree_matches(walk, lines);
        // Nothing matches: no folder has anything below it to show.
        if (matched.empty()) return;
        matched_before.assign(entries.size() + 1, 0);
        for (const std::uint32_t i : matched) {
            matched_before[i + 1] = 1;
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            matched_before[i + 1] += matched_before[i];
        }
    }
    const auto matches = [&](std::size_t i) {
        return !searching || matched_before[i + 1] != matched_before[i];
    };
    std::vector<const ListRow*>& rows = walk.rows.rows;
    for (std::size_t i = 0; i < entries.size();) {
        const Entry& entry = entries[i];
        if (!entry.folder) {
            if (kind_shown(filter, entry.kind) && matches(i)) {
                rows.push_back(flat_filter(filter) ? &entry.other : &entry.line);
            }
            ++i;
            continue;
        }
        if (filter == SidebarFilter::Folders) {
            if (matches(i)) rows.push_back(&entry.plain);
            i = entry.end;
            continue;
        }
        const bool collapsed =
            !expand_all && walk.sidebar.collapsed_folders.contains(entry.line.path);
        if (filter == SidebarFilter::All &&
            (!searching || matched_before[entry.end] != matched_before[i + 1])) {
            rows.push_back(collapsed ? &entry.other : &entry.line);
        }
        i = collapsed ? entry.end : i + 1;
    }
}

// The runtime aliases and triggers a module registered, folded behind a count row.
void script_automation_rows(const Walk& walk, const std::string& owner,
                            const CreatorAutomations& automations) {
    const std::size_t total = automations.aliases.size() + automations.triggers.size();
    if (total == 0) return;
    const bool expanded = walk.sidebar.expanded_owners.contains(owner);
    walk.push(ListRow{
        .kind = ListRow::Kind::OwnerCount, .path = owner, .expanded = expanded, .count = total});
    if (!expanded) return;
    const std::size_t limit =
        walk.sidebar.owners_in_full.contains(owner) ? total : kShownAutomations;
    std::size_t shown = 0;
    const auto add = [&](const auto& entries, std::uint8_t kind, char32_t glyph) {
        for (const auto& [name, entry] : entries) {
            if (shown >= limit) return;
            ++shown;
            walk.push(ListRow{.kind = ListRow::Kind::ScriptAutomation,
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
        walk.push(ListRow{.kind = ListRow::Kind::ShowMore, .path = owner, .count = total - shown});
    }
}

void module_rows(const Walk& walk) {
    for (const auto& module : walk.context.modules) {
        const std::string& name = module.relative_path;
        if (!walk.matches(tarvex_records::script_packages::to_unicode_lowercase(name))) continue;
        walk.push(ListRow{.kind = ListRow::Kind::Module,
                          .name = name,
                          .status = StatusKind::Ok,
                          .glyph = kModuleGlyph});
        if (const CreatorAutomations* registered =
                components::runtime_automations::find_item_by_name_key(
                    walk.context.from_session.item_map, name)) {
            script_automation_rows(walk, "module:" + name, *registered);
        }
    }
}

// A section's label, taken back when no row follows it.
void open_section(const Walk& walk, std::string_view title);
void close_section(const Walk& walk);

// Installed packages under "Packages", the user's own under "Local"; one installed under a
// local package's reference is listed only as the local one.
void package_rows(const Walk& walk, const PackageLines& lines) {
    std::vector<const ListRow*>& rows = walk.rows.rows;
    const auto push_lines = [&](const PackageLine& line) {
        rows.push_back(&line.line);
        if (line.parts) {
            if (const CreatorAutomations* registered =
                    components::runtime_automations::find_package_item(
                        walk.context.from_session.item_map, line.parts->first,
                        line.parts->second)) {
                script_automation_rows(walk, line.owner, *registered);
            }
        }
        for (const ListRow& dependency : line.dependencies) {
            rows.push_back(&dependency);
        }
    };
    const bool searching = !walk.sidebar.search_query.empty();
    open_section(walk, "Packages");
    for (const PackageLine& line : lines.installed) {
        if (walk.matches(line.folded_name) ||
            (searching && std::ranges::any_of(line.folded_requirements, [&](const auto& name) {
                 return walk.matches(name);
             }))) {
            push_lines(line);
        }
    }
    close_section(walk);
    open_section(walk, "Local");
    for (const PackageLine& line : lines.local) {
        if (walk.matches(line.folded_name)) push_lines(line);
    }
    close_section(walk);
}

// A section's label, taken back when no row follows it.
void open_section(const Walk& walk, std::string_view title) {
    walk.push(ListRow{.kind = ListRow::Kind::Section, .name = std::string(title)});
}
void close_section(const Walk& walk) {
    if (walk.rows.rows.back()->kind == ListRow::Kind::Section) walk.rows.rows.pop_back();
}

float row_height(const ListRow& row) {
    return row.kind == ListRow::Kind::Section ? static_cast<float>(kListSectionHeight)
                                              : static_cast<float>(kListRowHeight);
}

std::shared_ptr<const SidebarRows> build_rows(const SidebarState& sidebar,
                                              const AutomationsContext& context,
                                              const std::shared_ptr<const PackageLines>& packages) {
    auto built = std::make_shared<SidebarRows>();
    built->tree = tree_lines(sidebar, context);
    built->packages = packages;
    built->rows.reserve(built->tree->entries.size() + context.modules.size() + 2);
    const Walk walk{.sidebar = sidebar,
                    .context = context,
                    .folded_query =
                        tarvex_records::script_packages::to_unicode_lowercase(sidebar.search_query),
                    .rows = *built};
    const SidebarFilter filter = sidebar.filter;
    if (filter == SidebarFilter::All || filter == SidebarFilter::Aliases ||
        filter == SidebarFilter::Triggers || filter == SidebarFilter::Hotkeys ||
        filter == SidebarFilter::Folders) {
        open_section(walk, "Scripts");
        folder_rows(walk, built->tree);
        close_section(walk);
    }
    if (filter == SidebarFilter::All || filter == SidebarFilter::Modules) {
        open_section(walk, "Modules");
        module_rows(walk);
        close_section(walk);
    }
    if (filter == SidebarFilter::All || filter == SidebarFilter::Packages) {
        package_rows(walk, *packages);
    }
    std::vector<float> heights;
    heights.reserve(built->rows.size());
    for (const ListRow* row : built->rows) {
        heights.push_back(row_height(*row));
    }
    built->layout = std::make_shared<const tarvex_toolkit::lists::RowLayout>(
        std::move(heights), static_cast<float>(kListSpacing));
    return built;
}

bool same_rows_inputs(const SidebarMemo::RowsKey& key, const SidebarState& sidebar,
                      const AutomationsContext& context,
                      const std::shared_ptr<const PackageLines>& packages) {
    return key.tree == context.tree_revision && key.search_query == sidebar.search_query &&
           key.filter == sidebar.filter && key.collapsed_folders == sidebar.collapsed_folders &&
           key.modules == context.modules && key.item_map == context.from_session.item_map &&
           key.expanded_owners == sidebar.expanded_owners &&
           key.owners_in_full == sidebar.owners_in_full && key.packages == packages;
}

} // namespace

SidebarMemo& window_memo(const SidebarState& sidebar) {
    if (!sidebar.memo) sidebar.memo = std::make_shared<SidebarMemo>();
    return *sidebar.memo;
}

std::shared_ptr<const PackageMarks> package_marks(const SidebarState& sidebar,
                                                  const package_index::PackageIndex& index) {
    SidebarMemo& memo = window_memo(sidebar);
    if (memo.marks && memo.marks->revision == index.revision()) return memo.marks;
    memo.marks = std::make_shared<const PackageMarks>(
        PackageMarks{.revision = index.revision(),
                     .needing_consent = index.consent_blocked(),
                     .needed = package_index::needed_keys(index.requirements()),
                     .left_out = index.left_out()});
    return memo.marks;
}

StatusKind package_status(const PackageMarks& marks, std::string_view key,
                          std::string_view reference) {
    if (!marks.needed.contains(key)) return StatusKind::Inactive;
    // Held for consent is the more telling mark: such a package is left out too.
    if (marks.needing_consent.contains(reference)) return StatusKind::Warning;
    return marks.left_out.contains(reference) ? StatusKind::Error : StatusKind::Ok;
}

std::vector<automations::Message> failed_package_pages(const SidebarState& sidebar,
                                                       const AutomationsContext& context) {
    std::vector<automations::Message> pages;
    if (context.packages.left_out().empty()) return pages;
    // The sidebar's own lines: their dots are the ones the rows show.
    const std::shared_ptr<const PackageLines> lines =
        package_lines(sidebar, context.packages, package_marks(sidebar, context.packages),
                      account_nickname(context));
    for (const PackageLine& installed : lines->installed) {
        if (installed.line.status == StatusKind::Error) {
            pages.emplace_back(Navigate{OpenInstalledPackage{installed.line.path}});
        }
    }
    for (const PackageLine& local : lines->local) {
        if (local.line.status == StatusKind::Error) {
            pages.emplace_back(Navigate{SelectPackage{local.line.name}});
        }
    }
    return pages;
}

std::uint64_t error_count(const SidebarState& sidebar, const AutomationsContext& context) {
    return context.summary.errors + failed_package_pages(sidebar, context).size();
}

std::shared_ptr<const SidebarRows> sidebar_rows(const SidebarState& sidebar,
                                                const AutomationsContext& context) {
    SidebarMemo& memo = window_memo(sidebar);
    // The package lines stand for the packages, the nickname and the marks the rows show.
    std::shared_ptr<const PackageLines> packages =
        package_lines(sidebar, context.packages, package_marks(sidebar, context.packages),
                      account_nickname(context));
    if (memo.rows && memo.rows_key &&
        same_rows_inputs(*memo.rows_key, sidebar, context, packages)) {
        return memo.rows;
    }
    memo.rows = build_rows(sidebar, context, packages);
    memo.rows_key = SidebarMemo::RowsKey{.tree = context.tree_revision,
                                         .search_query = sidebar.search_query,
                                         .filter = sidebar.filter,
                                         .collapsed_folders = sidebar.collapsed_folders,
                                         .modules = context.modules,
                                         .item_map = context.from_session.item_map,
                                         .expanded_owners = sidebar.expanded_owners,
                                         .owners_in_full = sidebar.owners_in_full,
                                         .packages = std::move(packages)};
    return memo.rows;
}

std::optional<std::string> account_nickname(const AutomationsContext& context) {
    if (!context.cloud.client) return std::nullopt;
    return tarvex_cloud::account::records::cloud_account_nickname(context.account);
}

std::size_t package_count(const AutomationsContext& context) {
    return context.packages.package_count(account_nickname(context));
}

SidebarSelection row_selection(const ListRow& row) {
    switch (row.kind) {
    case ListRow::Kind::InstalledPackage:
        return selection::InstalledPackage{row.path};
    case ListRow::Kind::LocalPackage:
        return selection::LocalPackage{row.name};
    case ListRow::Kind::Dependency:
        return selection::PackageDependency{row.path, row.dependency};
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

std::optional<automations::Message> row_press(const ListRow& row) {
    switch (row.kind) {
    case ListRow::Kind::InstalledPackage:
        return Navigate{OpenInstalledPackage{row.path}};
    case ListRow::Kind::LocalPackage:
        return Navigate{SelectPackage{row.name}};
    case ListRow::Kind::Dependency:
        return Sidebar{OpenInstalledPackageRef{row.path, row.dependency}};
    case ListRow::Kind::Folder:
        return Navigate{SelectFolder{row.path}};
    case ListRow::Kind::Item:
        return Navigate{SelectItem{row.name, row.folder}};
    case ListRow::Kind::Module:
        return Navigate{SelectModule{row.name}};
    case ListRow::Kind::ScriptAutomation:
        return Sidebar{SelectScriptAutomation{row.path, row.name, row.automation_kind}};
    case ListRow::Kind::OwnerCount:
        return Sidebar{ToggleScriptGroup{row.path}};
    case ListRow::Kind::ShowMore:
        return Sidebar{ToggleScriptSubgroup{row.path}};
    case ListRow::Kind::Section:
        return std::nullopt;
    }
    return std::nullopt;
}

bool row_selects(const ListRow& row, const SidebarSelection& selection) {
    using Kind = ListRow::Kind;
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](const selection::Folder& folder) {
                return row.kind == Kind::Folder && row.path == folder.path;
            },
            [&](const selection::Item& item) {
                return row.kind == Kind::Item && row.name == item.name && row.folder == item.folder;
            },
            [&](const selection::Module& module) {
                return row.kind == Kind::Module && row.name == module.name;
            },
            [&](const selection::ScriptAutomation& automation) {
                return row.kind == Kind::ScriptAutomation && row.path == automation.owner &&
                       row.name == automation.name && row.automation_kind == automation.kind;
            },
            [&](const selection::LocalPackage& package) {
                return row.kind == Kind::LocalPackage && row.name == package.name;
            },
            [&](const selection::InstalledPackage& package) {
                return row.kind == Kind::InstalledPackage && row.path == package.reference;
            },
            [&](const selection::PackageDependency& dependency) {
                return row.kind == Kind::Dependency && row.path == dependency.package &&
                       row.dependency == dependency.dependency;
            },
            // The pages the sidebar has no row of.
            [](const selection::Nothing&) { return false; },
            [](const selection::Discover&) { return false; },
            [](const selection::PrivateShared&) { return false; },
            [](const selection::Overview&) { return false; },
            [](const selection::SessionStore&) { return false; },
        },
        selection);
}

std::optional<std::size_t> selected_row(const SidebarRows& rows,
                                        const SidebarSelection& selection) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (row_selects(rows.row(i), selection)) return i;
    }
    return std::nullopt;
}

} // namespace tarvex_ui::windows::automations::sidebar
