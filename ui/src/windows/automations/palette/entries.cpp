/*
 * Works out the command palette's list: entries are gathered into pools of commands, moves of the
 * selected item and jumps to tree items and packages, then filtered by the typed query and laid
 * out under group headings. palette_entries drives it, first bringing the pools up to date, then
 * reusing, narrowing or rebuilding the last list. Pools and list live in a PaletteMemo kept in the
 * sidebar's memo, so a call with nothing changed gives back the same list. Lists point into the
 * pools instead of copying entries, so a pool must not change once built and has to outlive the
 * lists drawn from it.
 */
#include "windows/automations/palette/entries.hpp"

#include "script_packages/package_names.hpp"
#include "server_config/package_tree.hpp"
#include "windows/automations/package_index/requirement_index.hpp"
#include "windows/automations/sidebar/package_lines.hpp"
#include "windows/automations/sidebar/rows.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace tarvex_ui::windows::automations::palette {

// Entries with their titles lower-cased, worked out together.
struct EntryPool {
    // The two vectors run in parallel: folded[i] is the lower-cased title of entries[i]. Adding
    // through the add methods keeps them in step.
    std::vector<PaletteEntry> entries;
    std::vector<std::string> folded;

    // For callers that already hold the folded title, as the tree's nodes do, which saves folding
    // it again.
    void add(PaletteEntry entry, std::string folded_title) {
        entries.push_back(std::move(entry));
        folded.push_back(std::move(folded_title));
    }
    void add(PaletteEntry entry) {
        // The title has to be folded before the entry is moved away on the next step.
        std::string folded_title =
            tarvex_records::script_packages::to_unicode_lowercase(entry.title);
        add(std::move(entry), std::move(folded_title));
    }
};

namespace {

using blocks::StatusKind;
using tarvex_records::script_packages::to_unicode_lowercase;

// Entries keep views of these names, which stay valid because string literals live as long as the
// program. The names are headings and searchable text at once.
constexpr std::string_view kCreate = "Create";
constexpr std::string_view kGo = "Go";
constexpr std::string_view kMove = "Move";
constexpr std::string_view kJumpTo = "Jump to";

// Keeps entries against a lower-cased query; an empty query keeps everything.
class Filter {
public:
    explicit Filter(std::string folded_query) : query_(std::move(folded_query)) {
        // Groups are matched once here, so keeps need not fold their names for each entry. The
        // query "o" matches Go, Move and Jump to but not Create, and every entry of those three
        // groups is then kept whatever its title.
        for (std::string_view group : {kCreate, kGo, kMove, kJumpTo}) {
            if (!query_.empty() && to_unicode_lowercase(group).find(query_) != std::string::npos) {
                groups_.push_back(group);
            }
        }
    }

    // The title must already be lower-cased, since the search is an exact one for the folded
    // query.
    [[nodiscard]] bool keeps(std::string_view group, std::string_view folded_title) const {
        if (query_.empty()) return true;
        if (folded_title.find(query_) != std::string_view::npos) return true;
        return std::ranges::find(groups_, group) != groups_.end();
    }

private:
    std::string query_;
    std::vector<std::string_view> groups_;
};

// Nothing here depends on the state, so the memo builds this pool once and never renews it.
std::shared_ptr<const EntryPool> command_pool() {
    auto pool = std::make_shared<EntryPool>();
    const auto command = [&](std::string_view group, std::string title, PaletteCommand message) {
        pool->add(PaletteEntry{.badge = std::nullopt,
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
    return pool;
}

StatusKind folder_status(const State& state, std::string_view path) {
    return tarvex_records::server_config::package_tree_path_switched_off(path, state.package_tree)
               ? StatusKind::Inactive
               : StatusKind::Ok;
}

// For an item "heal" in the folder "combat", with "combat/pvp" also in the tree, this offers the
// top level and "combat/pvp". The item's own folder is skipped, and the top level is left out for
// an item that is already there.
std::shared_ptr<const EntryPool> move_pool(const State& state, const selection::Item& item) {
    auto pool = std::make_shared<EntryPool>();
    if (item.folder) {
        pool->add(PaletteEntry{.badge = "folder",
                               .group = kMove,
                               .title = fmt::format("Move {} to top level", item.name),
                               .command = SetItemFolder{std::nullopt},
                               .status = std::nullopt});
    }
    std::vector<std::string> paths;
    folder_tree::collect_folder_paths(state.folder_tree, "", paths);
    std::ranges::sort(paths);
    for (std::string& path : paths) {
        if (item.folder == path) continue;
        // The status and the title are worked out before the command below takes the path by move.
        const StatusKind status = folder_status(state, path);
        std::string title = fmt::format("Move {} to {}", item.name, path);
        pool->add(PaletteEntry{.badge = "folder",
                               .group = kMove,
                               .title = std::move(title),
                               .command = SetItemFolder{std::move(path)},
                               .status = status});
    }
    return pool;
}

// Walks the tree depth first, each folder's entry ahead of its contents. The title is the bare
// name while the command carries the place: "pvp" inside "combat" is titled "pvp" and selects
// "combat/pvp".
void add_jumps(EntryPool& pool, const FolderTree& tree, std::string_view parent) {
    for (const auto& [name, node] : tree) {
        if (const auto* folder = std::get_if<folder_tree::Folder>(&node.value)) {
            std::string path = parent.empty() ? name : fmt::format("{}/{}", parent, name);
            pool.add(PaletteEntry{.badge = "folder",
                                  .group = kJumpTo,
                                  .title = name,
                                  .command = SelectFolder{path},
                                  .status = std::nullopt},
                     node.facts.folded_name);
            add_jumps(pool, folder->entries, path);
            continue;
        }
        // Folders have left the loop body by now, so the kind is read just for nodes that are
        // items.
        const folder_tree::ItemKind kind = *folder_tree::kind_of(node);
        pool.add(PaletteEntry{.badge = folder_tree::kind_word(kind),
                              .group = kJumpTo,
                              .title = name,
                              .command = SelectItem{name, folder_tree::item_folder(node)},
                              .status = node.facts.status},
                 node.facts.folded_name);
    }
}

std::string last_segment(std::string_view text) {
    // "alice/maps" gives "maps"; text without a slash comes back whole.
    const std::size_t slash = text.rfind('/');
    return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

// A package's dot as the sidebar draws it, so one the session left out or holds for consent
// is marked here too; a local package that nothing needs still reads as ready.
StatusKind package_dot(const sidebar::PackageLines& lines, std::string_view reference,
                       StatusKind unmarked) {
    // The first line whose path equals the reference decides, installed lines before local ones.
    // Just Error and Warning are taken over from it; with another status, or with no line at all,
    // the caller's unmarked status stands.
    for (const auto* listed : {&lines.installed, &lines.local}) {
        for (const sidebar::PackageLine& line : *listed) {
            if (line.line.path != reference) continue;
            const StatusKind status = line.line.status;
            return status == StatusKind::Error || status == StatusKind::Warning ? status : unmarked;
        }
    }
    return unmarked;
}

std::shared_ptr<const EntryPool> jump_pool(const State& state, const sidebar::PackageLines& lines) {
    // The marks are dereferenced unchecked, so the lines passed in must carry them.
    const sidebar::PackageMarks& marks = *lines.marks;
    auto pool = std::make_shared<EntryPool>();
    const folder_tree::TreeSummary& counts = state.summary;
    // The sum merely reserves room; the vectors still grow if more entries arrive.
    const std::size_t count = counts.aliases + counts.triggers + counts.hotkeys + counts.folders +
                              state.packages.index.installed().size() +
                              state.packages.index.local().size();
    pool->entries.reserve(count);
    pool->folded.reserve(count);
    add_jumps(*pool, state.folder_tree, "");
    for (const auto& installed : state.packages.index.installed()) {
        // The title is shortened to the last segment, but the command and the dot's lookup need
        // the full specifier.
        pool->add(PaletteEntry{.badge = "package",
                               .group = kJumpTo,
                               .title = last_segment(installed.specifier),
                               .command = OpenInstalledPackage{installed.specifier},
                               .status = package_dot(lines, installed.specifier,
                                                     marks.needed.contains(installed.specifier)
                                                         ? StatusKind::Ok
                                                         : StatusKind::Inactive)});
    }
    for (const std::string& local : state.packages.index.local()) {
        pool->add(PaletteEntry{
            .badge = "package",
            .group = kJumpTo,
            .title = local,
            .command = SelectPackage{local},
            .status = package_dot(lines, package_index::package_ref_url(lines.nickname, local),
                                  StatusKind::Ok)});
    }
    return pool;
}

// Each group's heading over its first entry; the heights the view lays the lines out at.
void add_lines(PaletteEntries& list) {
    // Four more than the entries leaves room for one heading per group. Groups do not recur
    // further down, because the pools are added one after another and each keeps its groups
    // together.
    list.lines.reserve(list.entries.size() + 4);
    list.entry_lines.reserve(list.entries.size());
    std::vector<float> heights;
    heights.reserve(list.entries.size() + 4);
    std::string_view group;
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        const PaletteEntry& entry = *list.entries[i];
        // A heading goes in where the group changes. Entries of Create, Create and Go give five
        // lines: heading, entry, entry, heading, entry; entry_lines then reads 1, 2, 4.
        if ((i == 0 || entry.group != group) && !entry.group.empty()) {
            list.lines.push_back(PaletteLine{.entry = i, .heading = true});
            heights.push_back(kHeadingHeight);
        }
        group = entry.group;
        // Recorded before the push, when the size is still the index the entry's own line is about
        // to get.
        list.entry_lines.push_back(list.lines.size());
        list.lines.push_back(PaletteLine{.entry = i, .heading = false});
        heights.push_back(kEntryHeight);
    }
    // The heights were pushed alongside the lines, so the layout's rows and list.lines share their
    // indexes.
    list.layout =
        std::make_shared<const tarvex_toolkit::lists::RowLayout>(std::move(heights), kLineSpacing);
}

} // namespace

/// The palette's pools, each with what it was worked out from, and the last list shown.
struct PaletteMemo {
    std::shared_ptr<const EntryPool> commands = command_pool();

    // The tree revision and package lines the jumps were built from. Owning them keeps their
    // addresses from being reused, so an equal pointer really means the same object.
    std::shared_ptr<const void> jumps_tree;
    std::shared_ptr<const sidebar::PackageLines> jumps_lines;
    std::shared_ptr<const EntryPool> jumps;

    std::shared_ptr<const void> moves_tree;
    // Compared by value, so a change to the selected item itself, such as its folder, renews the
    // moves as well.
    std::optional<selection::Item> moves_item;
    std::shared_ptr<const EntryPool> moves;

    // The pools the last list came from, as commands, moves, jumps, with null for the moves when
    // no item is selected. They are compared by address, which holds because the shown list keeps
    // its pools alive.
    std::array<const EntryPool*, 3> shown_pools{};
    std::string shown_query;
    std::shared_ptr<const PaletteEntries> shown;
};

namespace {

PaletteMemo& palette_memo(const State& state) {
    sidebar::SidebarMemo& memo = sidebar::window_memo(state.sidebar);
    // Made on first use, which also builds the command pool. The state is const here, yet its
    // sidebar memo can be written.
    if (!memo.palette) memo.palette = std::make_shared<PaletteMemo>();
    return *memo.palette;
}

const EntryPool& jumps_pool(PaletteMemo& memo, const State& state) {
    const package_index::PackageIndex& index = state.packages.index;
    std::shared_ptr<const sidebar::PackageLines> lines =
        sidebar::package_lines(state.sidebar, index, sidebar::package_marks(state.sidebar, index),
                               sidebar::account_nickname(context_of(state)));
    // New lines come with each change of the packages.
    if (!memo.jumps || memo.jumps_tree != state.tree_revision || memo.jumps_lines != lines) {
        // The pool is built while lines still holds its pointer; the move into the memo has to
        // stay last.
        memo.jumps = jump_pool(state, *lines);
        memo.jumps_tree = state.tree_revision;
        memo.jumps_lines = std::move(lines);
    }
    return *memo.jumps;
}

// The moves of the selected item; none without one.
const EntryPool* moves_pool(PaletteMemo& memo, const State& state) {
    const auto* item = std::get_if<selection::Item>(&state.selection);
    // The moves already in the memo are left in place, so selecting the same item again on an
    // unchanged tree finds them ready.
    if (!item) return nullptr;
    if (!memo.moves || memo.moves_tree != state.tree_revision || memo.moves_item != *item) {
        memo.moves = move_pool(state, *item);
        memo.moves_tree = state.tree_revision;
        memo.moves_item = *item;
    }
    return memo.moves.get();
}

void keep_from(PaletteEntries& list, const EntryPool& pool, const Filter& filter) {
    for (std::size_t i = 0; i < pool.entries.size(); ++i) {
        if (!filter.keeps(pool.entries[i].group, pool.folded[i])) continue;
        // Stores addresses inside the pool's vectors, which would dangle if the pool grew
        // afterwards.
        list.entries.push_back(&pool.entries[i]);
        list.folded_titles.push_back(&pool.folded[i]);
    }
}

} // namespace

std::shared_ptr<const PaletteEntries> palette_entries(const State& state) {
    PaletteMemo& memo = palette_memo(state);
    // Both pools are brought up to date before their addresses are compared below; either call may
    // replace a pool, and the last list then no longer counts as current.
    const EntryPool* moves = moves_pool(memo, state);
    const EntryPool& jumps = jumps_pool(memo, state);
    const std::array<const EntryPool*, 3> pools{memo.commands.get(), moves, &jumps};
    std::string query = to_unicode_lowercase(state.palette.query);
    const bool same_pools = memo.shown && memo.shown_pools == pools;
    if (same_pools && memo.shown_query == query) return memo.shown;

    auto list = std::make_shared<PaletteEntries>();
    // The list shares ownership of its pools, so a caller still holding it can read its entries
    // after the memo has moved on to newer pools. The moves are passed on just when an item is
    // selected, as the memo may still hold those of an earlier one.
    list->pools = {
        .commands = memo.commands, .moves = moves ? memo.moves : nullptr, .jumps = memo.jumps};
    // The filter works on its own copy, leaving query to be moved into the memo at the end.
    const Filter filter(query);
    // Whatever holds the longer query holds the shorter one: the last list is all there is
    // to look through.
    if (same_pools && query.find(memo.shown_query) != std::string::npos) {
        const PaletteEntries& shown = *memo.shown;
        list->entries.reserve(shown.size());
        list->folded_titles.reserve(shown.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (!filter.keeps(shown.entries[i]->group, *shown.folded_titles[i])) continue;
            list->entries.push_back(shown.entries[i]);
            list->folded_titles.push_back(shown.folded_titles[i]);
        }
    } else {
        list->entries.reserve(memo.commands->entries.size() + (moves ? moves->entries.size() : 0) +
                              jumps.entries.size());
        list->folded_titles.reserve(list->entries.capacity());
        // This order is the order on screen, and it keeps each group in one run, as the headings
        // need.
        keep_from(*list, *memo.commands, filter);
        if (moves) keep_from(*list, *moves, filter);
        keep_from(*list, jumps, filter);
    }
    // Lines and layout are filled in last, from the final entries and before the list is shared as
    // const.
    add_lines(*list);
    memo.shown = std::move(list);
    memo.shown_pools = pools;
    memo.shown_query = std::move(query);
    return memo.shown;
}

} // namespace tarvex_ui::windows::automations::palette
