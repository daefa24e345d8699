/*
 * Builds the sidebar's element tree from the window's state: a head with the New menu, search box
 * and filter chips, the list of rows, and a footer with the error count.
 * `automations_sidebar_view` first gets the rows and compares a key of its inputs with the one in
 * the memo, and returns the kept element when they match. Otherwise it builds the three parts and
 * stores the result with its key. Nothing here changes the sidebar's state; presses, typing and
 * scrolling become messages, and the next build shows what they changed.
 */
#include "windows/automations/sidebar/view.hpp"

#include "blocks/small_text.hpp"
#include "blocks/status_dot.hpp"
#include "lists/row_list.hpp"
#include "windows/automations/sidebar/rows.hpp"
#include "windows/automations/view_parts.hpp"

#include <fmt/format.h>

#include <array>
#include <vector>

namespace tarvex_ui::windows::automations::sidebar {
namespace {

namespace icons = tarvex_theme::icons;
namespace metrics = tarvex_theme::look;
using blocks::StatusKind;

constexpr double kRowSpacing = 7;
// A row's left padding is `kRowPadLeft` plus this for each level, so depth 1 starts at 22 and
// depth 2 at 38. `list_row` repeats those two sums as `kHeaderLeft` and `kMoreLeft`; change them
// together to keep count rows in line with the tree.
constexpr double kDepthIndent = 16;
constexpr double kRowPadLeft = 6;
// The room a chevron takes: its size of 10 plus 2 of padding on either side. Rows without a
// chevron leave the same gap, so the status dots of one depth line up.
constexpr double kFrontSlotWidth = 14;

// One filter chip, which also supplies the New menu's entry and the create button for its section.
// The text members are views, so they must point at text that lives as long as the table, as the
// literals do.
struct FilterChip {
    SidebarFilter filter;
    std::string_view label;
    std::optional<char32_t> glyph;
    std::string_view singular;
    // What creating an entry of this section sends; empty for All, which has no single kind to
    // create. An entry that sets it must set `glyph` too, because `new_menu` reads the glyph
    // without a check.
    std::optional<automations::Message> create;
};

// The table is built once, on first use, and lives until the program ends, so callers may keep
// references into it. Its order must follow `SidebarFilter`, since `create_button` uses the
// filter's value as the index: Hotkeys is 3 and must stay the fourth entry.
const std::array<FilterChip, 7>& filter_chips() {
    static const std::array<FilterChip, 7> kChips{{
        {SidebarFilter::All, "All", std::nullopt, "", std::nullopt},
        {SidebarFilter::Aliases, "Aliases", kAliasGlyph, "Alias", Navigate{NewAlias{}}},
        {SidebarFilter::Triggers, "Triggers", kTriggerGlyph, "Trigger", Navigate{NewTrigger{}}},
        {SidebarFilter::Hotkeys, "Hotkeys", kHotkeyGlyph, "Hotkey", Navigate{NewHotkey{}}},
        {SidebarFilter::Folders, "Folders", kFolderGlyph, "Folder", Navigate{NewFolder{}}},
        {SidebarFilter::Modules, "Modules", kModuleGlyph, "Module", Navigate{NewModule{}}},
        {SidebarFilter::Packages, "Packages", kPackageGlyph, "Package", Navigate{NewPackage{}}},
    }};
    return kChips;
}

// What the head and the footer read.
struct Context {
    // These are borrowed, not owned: a `Context` lives on the stack of one build and must not be
    // captured by a callback that outlives it.
    const State& state;
    const AutomationsContext& window;
    const blocks::BlockLook& look;
};

// The chevron is a button of its own inside the row's button, with its own message: it folds the
// folder, while the rest of the row sends what `row_press` gives. The folder's path is the key the
// fold is kept under, and it also tells the chevrons' ids apart.
Element front_slot(const blocks::BlockLook& look, const ListRow& row) {
    if (!row.chevron) return element::space(element::fixed(kFrontSlotWidth), element::shrink);
    constexpr double kChevronSize = 10;
    const char32_t chevron = row.collapsed ? icons::kChevronRight : icons::kChevronDown;
    return element::button<automations::Message>(icon(chevron, kChevronSize).color(look.muted))
        .id("automations-sidebar-chevron-" + row.path)
        .padding(element::Padding::axes(0, 2))
        .style(look.styles.tab)
        .on_press(Sidebar{ToggleSidebarGroup{row.path}});
}

// Ids are built from what a row stands for and not from its index, so an entry keeps its id when a
// search or a fold moves it. An item joins the walk's parent path and its name: `b` under `A` ends
// in `item-A/b`.
std::string row_id(const ListRow& row) {
    switch (row.kind) {
    case ListRow::Kind::Folder:
        return "automations-sidebar-folder-" + row.path;
    case ListRow::Kind::Item:
        return "automations-sidebar-item-" + row.path + "/" + row.name;
    case ListRow::Kind::Module:
        return "automations-sidebar-module-" + row.name;
    case ListRow::Kind::ScriptAutomation:
        // An owner may register an alias and a trigger under one name, so the kind is part of the
        // id: for owner `pkg` and name `go` they end in `pkg-0-go` and `pkg-1-go`.
        return fmt::format("automations-sidebar-runtime-{}-{}-{}", row.path, row.automation_kind,
                           row.name);
    case ListRow::Kind::OwnerCount:
        return "automations-sidebar-owner-" + row.path;
    case ListRow::Kind::ShowMore:
        return "automations-sidebar-more-" + row.path;
    case ListRow::Kind::InstalledPackage:
        return "automations-sidebar-package-" + row.path;
    case ListRow::Kind::LocalPackage:
        return "automations-sidebar-local-" + row.name;
    case ListRow::Kind::Dependency:
        return "automations-sidebar-dependency-" + row.path + "-" + row.dependency;
    // Labels cannot be pressed and are drawn by `section_label`, which sets no id.
    case ListRow::Kind::Section:
        return {};
    }
    // Reached only by a value outside the enumerators. Without a `default` in the switch,
    // compilers that warn about unhandled enumerators point out a newly added kind.
    return {};
}

// What stands at a row's right end: the dependency pill, the mark of a same-named package, or
// nothing. Every row ends in one such box, so rows in view that come to show other entries after
// a search or a scroll keep their widgets.
Element row_tail(const blocks::BlockLook& look, const ListRow& row) {
    auto tail = [](Element content) { return element::container<automations::Message>(content); };
    // Checked before the selector, so a dependency row shows its pill whatever its `selector`
    // holds.
    if (row.kind == ListRow::Kind::Dependency) {
        return tail(body_text("DEP", look.faint, 9))
            .padding(element::Padding::axes(1, 5))
            .style(look.pill);
    }
    switch (row.selector) {
    case ListRow::Selector::Active:
        return tail(body_text("\u25cf", look.muted));
    case ListRow::Selector::Open:
        // The open mark is a button inside the row's button. Its message carries this package's
        // path together with the same-named ones to turn off, so the receiver need not look them
        // up again.
        return tail(
            element::button<automations::Message>(body_text("\u25cb", look.muted))
                .id("automations-sidebar-switch-" + row.path)
                .padding(element::Padding::axes(0, 2))
                .style(look.styles.tab)
                .on_press(PackageSettings{ChoosePackageAlternative{row.path, row.alternatives}}));
    case ListRow::Selector::None:
        break;
    }
    // Empty text inside the same container, rather than no element, keeps the row's child count
    // and the shape of its end the same for rows without a mark.
    return tail(body_text("", look.muted));
}

// Draws the kinds that share the tree's look. The children keep the same six places in every row:
// front slot, dot, glyph, name, spacer and tail. An inactive entry also has its glyph and name
// dimmed, one shade each, so it stands back even where the dot is overlooked.
Element tree_row(const blocks::BlockLook& look, const ListRow& row, bool selected) {
    const bool off = row.status == StatusKind::Inactive;
    auto line =
        element::row<automations::Message>(
            {front_slot(look, row), blocks::status_dot<automations::Message>(look, row.status),
             icon(row.glyph, metrics::kBodyTextSize).color(off ? look.faint : look.muted),
             body_text(row.name, off ? look.muted : look.text).wrapping(element::Wrapping::None),
             element::horizontal_space(), row_tail(look, row)})
            .spacing(kRowSpacing)
            .align_y(element::Alignment::Center);
    // Only the left padding grows with depth; the button itself fills the width, so the selected
    // style spans the whole line at any level.
    const double left = kRowPadLeft + kDepthIndent * static_cast<double>(row.depth);
    return element::button<automations::Message>(line)
        .id(row_id(row))
        .width(element::fill)
        .padding(element::Padding::sides(3, 6, 3, left))
        .style(selected ? look.styles.list_row_selected : look.styles.list_row)
        .on_press_maybe(row_press(row));
}

// Draws the rows that act on a group instead of standing for an entry: the automation count and
// the show-more line. They take no `selected` flag because `row_selection` gives `Nothing` for
// them, and the caller passes the left padding instead of having it worked out from the depth.
Element ghost_row(const blocks::BlockLook& look, const ListRow& row, Element content, double left) {
    return element::button<automations::Message>(content)
        .id(row_id(row))
        .width(element::fill)
        .padding(element::Padding::sides(3, 6, 3, left))
        .style(look.styles.tab)
        .on_press_maybe(row_press(row));
}

Element section_label(const blocks::BlockLook& look, std::string_view title) {
    return element::container<automations::Message>(blocks::small_text(look, title))
        .padding(element::Padding::sides(10, 0, 2, 4));
}

// One line of the list, built only while it is in view.
Element list_row(const blocks::BlockLook& look, const SidebarSelection& selected,
                 const ListRow& row) {
    constexpr double kCountSize = 12;
    constexpr double kChevronSize = 10;
    constexpr double kHeaderLeft = 22;
    constexpr double kMoreLeft = 38;
    switch (row.kind) {
    case ListRow::Kind::Section:
        return section_label(look, row.name);
    case ListRow::Kind::OwnerCount:
        return ghost_row(
            look, row,
            element::row<automations::Message>(
                {icon(row.expanded ? icons::kChevronDown : icons::kChevronRight, kChevronSize)
                     .color(look.muted),
                 body_text(fmt::format("{} automation{}", row.count, row.count == 1 ? "" : "s"),
                           look.muted, kCountSize)})
                .spacing(kRowSpacing)
                .align_y(element::Alignment::Center),
            kHeaderLeft);
    // Here `count` is what remains, not the total: with 130 automations and the first hundred
    // listed, the label reads "Show 30 more…".
    case ListRow::Kind::ShowMore:
        return ghost_row(
            look, row,
            body_text(fmt::format("Show {} more\u2026", row.count), look.faint, kCountSize),
            kMoreLeft);
    case ListRow::Kind::Folder:
    case ListRow::Kind::Item:
    case ListRow::Kind::Module:
    case ListRow::Kind::ScriptAutomation:
    case ListRow::Kind::InstalledPackage:
    case ListRow::Kind::LocalPackage:
    case ListRow::Kind::Dependency:
        // Selection is tested here for each row built, so moving it needs no new `SidebarRows`.
        return tree_row(look, row, row_selects(row, selected));
    }
    return Element();
}

Element new_menu_entry(const Context& context, char32_t glyph, std::string label,
                       automations::Message press, std::string id) {
    return element::button<automations::Message>(
               element::row<automations::Message>(
                   {icon(glyph, 14), element::text(std::move(label)).size(metrics::kBodyTextSize)})
                   .spacing(10)
                   .align_y(element::Alignment::Center))
        .id(std::move(id))
        .width(element::fill)
        .padding(element::Padding::axes(5, 10))
        .style(context.look.styles.tab)
        .on_press(std::move(press));
}

Element new_menu(const Context& context) {
    auto menu = element::column<automations::Message>().spacing(2);
    for (const FilterChip& chip : filter_chips()) {
        // Leaves out All, and also guards the glyph read below, since the entries that can create
        // something are the ones with a glyph.
        if (!chip.create) continue;
        menu.push(new_menu_entry(context, *chip.glyph, std::string(chip.singular), *chip.create,
                                 "automations-sidebar-new-" + std::string(chip.label)));
    }
    return element::container<automations::Message>(menu).padding(6).style(context.look.menu);
}

// The input shows the query held in the state and keeps no copy here: typing sends `FilterChanged`
// with the whole new text, and the next build shows what the handler stored.
Element search_box(const Context& context) {
    const blocks::BlockLook& look = context.look;
    constexpr double kGlyphSize = 12;
    auto row = element::row<automations::Message>(
                   {icon(icons::kSearch, kGlyphSize).color(look.faint),
                    element::text_input<automations::Message>("Search automations\u2026",
                                                              context.state.sidebar.search_query)
                        .id("automations-sidebar-search")
                        .size(metrics::kBodyTextSize)
                        .style(look.styles.text_input)
                        .on_input([](std::string text) {
                            return automations::Message(Sidebar{FilterChanged{std::move(text)}});
                        })})
                   .spacing(6)
                   .align_y(element::Alignment::Center);
    // The clear button exists only while there is text to clear. It empties the query and leaves
    // the chosen section as it is.
    if (!context.state.sidebar.search_query.empty()) {
        row.push(element::button<automations::Message>(body_text("\u2715", look.muted, kGlyphSize))
                     .id("automations-sidebar-clear")
                     .padding(2)
                     .style(look.styles.tab)
                     .on_press(Sidebar{ClearFilter{}}));
    }
    return element::container<automations::Message>(row)
        .padding(element::Padding::sides(6, 8, 6, 10))
        .style(look.card);
}

// Counts come from the window's totals and take no search text, so typing in the search box does
// not change the numbers on the chips. The 0 for All is never shown, because `chips` leaves out
// that chip's number.
std::uint64_t chip_count(const AutomationsContext& window, SidebarFilter filter) {
    switch (filter) {
    case SidebarFilter::All:
        return 0;
    case SidebarFilter::Aliases:
        return window.summary.aliases;
    case SidebarFilter::Triggers:
        return window.summary.triggers;
    case SidebarFilter::Hotkeys:
        return window.summary.hotkeys;
    case SidebarFilter::Folders:
        return window.summary.folders;
    case SidebarFilter::Modules:
        return window.modules.size();
    case SidebarFilter::Packages:
        return package_count(window);
    }
    return 0;
}

// Builds the chips in table order, wrapping onto further lines when the width runs out. Exactly
// one is drawn selected, as the filter values in the table are distinct.
Element chips(const Context& context) {
    const AutomationsLook& window_look = *context.state.look;
    constexpr double kChipText = metrics::kSmallTextSize;
    constexpr double kGlyphSize = 10;
    auto flow = element::flow<automations::Message>().spacing(6).line_spacing(6);
    for (const FilterChip& chip : filter_chips()) {
        auto content =
            element::row<automations::Message>().spacing(6).align_y(element::Alignment::Center);
        if (chip.glyph) content.push(icon(*chip.glyph, kGlyphSize).color(context.look.muted));
        content.push(element::text(std::string(chip.label)).size(kChipText));
        if (chip.filter != SidebarFilter::All) {
            const std::uint64_t count = chip_count(context.window, chip.filter);
            content.push(body_text(std::to_string(count),
                                   count == 0 ? context.look.faint : context.look.muted,
                                   kChipText));
        }
        const bool selected = context.state.sidebar.filter == chip.filter;
        // The chip sends its filter as a number, which the `SelectSidebarSection` handler casts
        // back: Modules goes out as 5 and comes back as `SidebarFilter::Modules`. The enum's
        // values therefore have to stay contiguous, with Packages last.
        flow.push(
            element::button<automations::Message>(content)
                .id("automations-sidebar-chip-" + std::string(chip.label))
                .padding(element::Padding::axes(4, 9))
                .style(selected ? window_look.chip_selected : window_look.chip)
                .on_press(Sidebar{SelectSidebarSection{static_cast<std::uint8_t>(chip.filter)}}));
    }
    return flow;
}

std::optional<Element> create_button(const Context& context) {
    // The filter's value is the index into the table, so under Triggers, value 2, the button reads
    // "Create new Trigger". Under All the entry has no `create` and no button is made.
    const FilterChip& chip = filter_chips()[static_cast<std::size_t>(context.state.sidebar.filter)];
    if (!chip.create) return std::nullopt;
    constexpr double kGlyphSize = 10;
    return element::button<automations::Message>(
               element::row<automations::Message>(
                   {icon(icons::kPlusLg, kGlyphSize).color(context.look.muted),
                    element::text("Create new " + std::string(chip.singular))
                        .size(metrics::kSmallTextSize)})
                   .spacing(6)
                   .align_y(element::Alignment::Center))
        .id("automations-sidebar-create")
        .padding(element::Padding::axes(4, 9))
        .style(context.look.styles.subtle)
        .on_press(*chip.create);
}

Element head(const Context& context) {
    const blocks::BlockLook& look = context.look;
    auto column = element::column<automations::Message>().spacing(8);
    column.push(
        element::button<automations::Message>(
            element::row<automations::Message>(
                {icon(icons::kPlusLg, metrics::kBodyTextSize), element::text("New").size(14),
                 element::horizontal_space(), icon(icons::kChevronDown, 11)})
                .spacing(8)
                .align_y(element::Alignment::Center))
            .id("automations-sidebar-new")
            .width(element::fill)
            .padding(element::Padding::axes(8, 12))
            .style(look.styles.primary)
            .on_press(Sidebar{ToggleCreateMenu{}}));
    // The open menu is a child of the column, not an overlay, so it pushes the search box, the
    // chips and the list down while it shows.
    if (context.state.sidebar.new_menu_open) column.push(new_menu(context));
    column.push(search_box(context));
    column.push(chips(context));
    if (auto create = create_button(context)) column.push(std::move(*create));
    return column;
}

// Hands the list the layout and a way to build one row by index, so rows out of view cost no
// elements. Layout and rows come from the same `SidebarRows`, which keeps the indexes in step. The
// row callback borrows `state` and `rows`, so both must be alive whenever it runs.
Element list(const State& state, const SidebarRows& rows) {
    const blocks::BlockLook& look = state.look->blocks;
    auto built = tarvex_toolkit::lists::row_list<automations::Message>(
        rows.layout, state.sidebar.scroll,
        [&](std::size_t index) { return list_row(look, state.selection, rows.row(index)); },
        [](tarvex_toolkit::lists::ListEvent event) {
            // The event is only forwarded: the `SidebarScrolled` handler works out the new offset,
            // and the list moves when the next view reads it from the state.
            return Sidebar{SidebarScrolled{std::move(event)}};
        },
        state.look->rows);
    return element::container<automations::Message>(built)
        .padding(element::Padding::axes(6, 0))
        .height(element::fill);
}

Element footer(const Context& context) {
    const blocks::BlockLook& look = context.look;
    const std::uint64_t errors = error_count(context.state.sidebar, context.window);
    // With no errors an empty row takes the notice's place, so the footer has five children either
    // way and the palette button keeps its position among them.
    Element notice =
        errors == 0 ? Element(element::row<automations::Message>())
                    : Element(body_text(fmt::format("{} error{}", errors, errors == 1 ? "" : "s"),
                                        look.theme.danger, metrics::kSmallTextSize)
                                  .id("automations-sidebar-errors"));
    return element::container<automations::Message>(
               element::row<automations::Message>(
                   {blocks::status_dot<automations::Message>(look, StatusKind::Ok),
                    element::text(context.state.server_name).size(12), element::horizontal_space(),
                    notice,
                    element::button<automations::Message>(
                        body_text("Ctrl+P", look.muted, metrics::kSmallTextSize))
                        .id("automations-sidebar-palette")
                        .padding(element::Padding::axes(2, 6))
                        .style(look.styles.subtle)
                        .on_press(OpenPalette{})})
                   .spacing(8)
                   .align_y(element::Alignment::Center))
        .padding(element::Padding::sides(8, 0, 2, 4));
}

} // namespace

// A plain substring test that folds nothing itself: both arguments must already be folded the same
// way, or `Heal` would miss `heal`. An empty query matches every name, and a match may start
// anywhere, so `eal` finds `heal`.
bool search_matches(std::string_view folded_query, std::string_view folded_name) {
    return folded_query.empty() || folded_name.find(folded_query) != std::string_view::npos;
}

Element automations_sidebar_view(const State& state) {
    const AutomationsContext window = context_of(state);
    // The rows are fetched before the memo is checked because their pointer is part of the key.
    // `sidebar_rows` returns the same object until the tree, search, filter, folds or modules
    // change, so comparing one pointer covers those, and the key does not list them again.
    std::shared_ptr<const SidebarRows> rows = sidebar_rows(state.sidebar, window);
    SidebarMemo::ViewKey key{.rows = rows,
                             .selection = state.selection,
                             .scroll = state.sidebar.scroll,
                             .new_menu_open = state.sidebar.new_menu_open,
                             .server_name = state.server_name,
                             .summary = state.summary,
                             .packages = package_count(window),
                             .look = state.look};
    SidebarMemo& memo = window_memo(state.sidebar);
    // The stored key is optional and equals nothing before the first build. On a match the kept
    // node itself is returned, not a copy, which is what lets the reconciler skip the whole
    // sidebar.
    if (memo.view && memo.view_key == key) return Element(memo.view);
    const Context context{.state = state, .window = window, .look = state.look->blocks};
    Element built = element::container<automations::Message>(
                        element::column<automations::Message>(
                            {head(context), list(state, *rows), footer(context)})
                            .spacing(10)
                            .height(element::fill))
                        .width(element::fixed(kSidebarWidth))
                        .height(element::fill)
                        .padding(12)
                        .style(state.look->sidebar);
    // Node and key are stored together, and only once the build is done, so the memo never pairs a
    // new key with an old element. The element returned shares its node with the memo, and the
    // next unchanged call hands out that same node.
    memo.view = built.shared_node();
    memo.view_key = std::move(key);
    return built;
}

} // namespace tarvex_ui::windows::automations::sidebar
