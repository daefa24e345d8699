#pragma once

#include "blocks/status_dot.hpp"
#include "element/node.hpp"
#include "lists/row_list.hpp"
#include "windows/automations/context.hpp"
#include "windows/automations/message.hpp"
#include "windows/automations/sidebar/state.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_ui::windows::automations::palette {
struct PaletteMemo;
}

namespace tarvex_ui::windows::automations::sidebar {

/// One line of the sidebar's list, worked out before any element is built, so the list can
/// build only the lines in view.
struct ListRow {
    enum class Kind {
        Section,          ///< a section's label; `name` is its title
        Folder,           ///< `path` is the folder's path
        Item,             ///< `folder` is the item's own folder, `path` the walk's parent path
        Module,           ///< `name` is the module's name
        OwnerCount,       ///< the count row of `path`'s registered automations
        ScriptAutomation, ///< one of them: `path` is its owner
        ShowMore,         ///< the row that shows the rest of `path`'s automations
        InstalledPackage, ///< `path` is the lock specifier, `name` its label
        LocalPackage,     ///< `name` is the folder's name, `path` its reference
        Dependency,       ///< under package `path`'s row: `dependency`, named `name`
    };
    /// The mark of a package that others share a short name with: filled while it runs, open
    /// (switching to it) while it does not.
    enum class Selector : std::uint8_t { None, Active, Open };
    Kind kind = Kind::Section;
    std::size_t depth = 0;
    std::string name{};
    std::string path{};
    std::optional<std::string> folder{};
    blocks::StatusKind status = blocks::StatusKind::Ok;
    char32_t glyph = 0;
    /// Folder rows under the All filter carry a chevron.
    bool chevron = false;
    bool collapsed = false;
    /// ScriptAutomation: 0 alias, 1 trigger. OwnerCount: whether the group is open.
    std::uint8_t automation_kind = 0;
    bool expanded = false;
    /// OwnerCount: the automations registered; ShowMore: those not shown yet.
    std::size_t count = 0;
    Selector selector = Selector::None;
    /// The references of the same-named packages an open mark turns off.
    std::vector<std::string> alternatives{};
    std::string dependency{};
};

/// The tree's lines, worked out once per change of the tree: what a search or a fold then
/// picks from.
struct TreeLines;
/// The packages' lines, worked out once per change of the packages or their marks.
struct PackageLines;

/// The sidebar's list: its lines and where each sits. The lines point into `tree`, `packages`
/// and `own`,
/// so a search or a fold over ten thousand entries copies no names.
struct SidebarRows {
    SidebarRows() = default;
    SidebarRows(const SidebarRows&) = delete;
    SidebarRows& operator=(const SidebarRows&) = delete;

    std::vector<const ListRow*> rows;
    std::shared_ptr<const tarvex_toolkit::lists::RowLayout> layout;
    std::shared_ptr<const TreeLines> tree;
    std::shared_ptr<const PackageLines> packages;
    /// The lines that are neither the tree's nor the packages': section labels, modules,
    /// script automations.
    std::deque<ListRow> own;

    [[nodiscard]] std::size_t size() const { return rows.size(); }
    [[nodiscard]] const ListRow& row(std::size_t index) const { return *rows[index]; }
};

/// The list's lines for the window's tree, filter, search, folded folders and modules. Worked
/// out again only when one of those changed since the last call with `sidebar`'s memo.
[[nodiscard]] std::shared_ptr<const SidebarRows> sidebar_rows(const SidebarState& sidebar,
                                                              const AutomationsContext& context);

/// The signed-in account's nickname, which names the local packages' owner.
[[nodiscard]] std::optional<std::string> account_nickname(const AutomationsContext& context);

/// The installed and local packages, a local package installed under its reference once.
[[nodiscard]] std::size_t package_count(const AutomationsContext& context);

/// What pressing the row selects; `Nothing` for rows that select nothing (labels, counts).
[[nodiscard]] SidebarSelection row_selection(const ListRow& row);
/// Whether `row_selection(row)` is `selection`, without making it; never for `Nothing`.
[[nodiscard]] bool row_selects(const ListRow& row, const SidebarSelection& selection);
/// What pressing the row sends.
[[nodiscard]] std::optional<automations::Message> row_press(const ListRow& row);

/// The row `selection` marks, if one is listed.
[[nodiscard]] std::optional<std::size_t> selected_row(const SidebarRows& rows,
                                                      const SidebarSelection& selection);

/// The needed packages and the consent marks, kept with the index's revision they were worked
/// out at: each search keystroke or fold rebuilds the rows, while these change only with the
/// index.
struct PackageMarks {
    std::uint64_t revision = 0;
    package_index::KeySet needing_consent;
    package_index::KeySet needed;
    package_index::KeySet left_out;
};

/// The marks of `index`, worked out again only when its revision moved since the last call
/// with `sidebar`'s memo.
[[nodiscard]] std::shared_ptr<const PackageMarks>
package_marks(const SidebarState& sidebar, const package_index::PackageIndex& index);

/// A package's dot: inactive unless needed, a warning while its permissions wait for consent,
/// an error when the session did not load it. `reference` is what those marks name it by.
[[nodiscard]] blocks::StatusKind package_status(const PackageMarks& marks, std::string_view key,
                                                std::string_view reference);

/// What opens the page of each package whose dot is the error one, installed packages in lock
/// order, then local ones; an installed copy of a local package is looked at as the local one.
[[nodiscard]] std::vector<automations::Message>
failed_package_pages(const SidebarState& sidebar, const AutomationsContext& context);

/// The items whose pattern won't compile where they run, and the packages the session left
/// out: every place that counts errors counts these.
[[nodiscard]] std::uint64_t error_count(const SidebarState& sidebar,
                                        const AutomationsContext& context);

/// What the sidebar was last built from, so an unchanged sidebar is handed back as the same
/// element, which the reconciler passes over with one comparison.
struct SidebarMemo {
    struct RowsKey {
        std::shared_ptr<const void> tree;
        std::string search_query;
        SidebarFilter filter = SidebarFilter::All;
        std::set<std::string> collapsed_folders;
        std::vector<tarvex_records::automations::ServerModuleFile> modules;
        components::runtime_automations::RuntimeAutomations item_map;
        std::set<std::string> expanded_owners;
        std::set<std::string> owners_in_full;
        std::shared_ptr<const PackageLines> packages;
    };
    struct ViewKey {
        std::shared_ptr<const SidebarRows> rows;
        SidebarSelection selection;
        tarvex_toolkit::lists::ListScroll scroll;
        bool new_menu_open = false;
        std::string server_name;
        folder_tree::TreeSummary summary;
        std::size_t packages = 0;
        std::shared_ptr<const AutomationsLook> look;
        bool operator==(const ViewKey&) const = default;
    };
    /// The tree's lines and the tree they were worked out for.
    std::shared_ptr<const void> lines_tree;
    std::shared_ptr<const TreeLines> lines;
    /// The tree entries the last search matched: a query that holds that one (a letter typed
    /// on) can only match among them.
    struct TreeSearch {
        std::shared_ptr<const TreeLines> lines;
        std::string folded_query;
        std::vector<std::uint32_t> matches;
    };
    TreeSearch tree_search;
    std::shared_ptr<const PackageMarks> marks;
    std::shared_ptr<const PackageLines> package_lines;
    std::optional<RowsKey> rows_key;
    std::shared_ptr<const SidebarRows> rows;
    std::optional<ViewKey> view_key;
    tarvex_toolkit::element::NodePtr view;
    /// The command palette's entries: the window keeps one memo for what its lists work out.
    std::shared_ptr<palette::PaletteMemo> palette;
};

/// The window's memo, which `sidebar` keeps, made on first use.
[[nodiscard]] SidebarMemo& window_memo(const SidebarState& sidebar);

} // namespace tarvex_ui::windows::automations::sidebar
