#include "windows/automations/sidebar/view.hpp"

#include "blocks/small_text.hpp"
#include "blocks/status_dot.hpp"
#include "script_packages/package_names.hpp"
#include "variant/overloaded.hpp"
#include "windows/automations/view_parts.hpp"

#include <fmt/format.h>

#include <array>
#include <vector>

namespace tarvex_ui::windows::automations::sidebar {
namespace {

namespace icons = tarvex_theme::icons;
namespace metrics = tarvex_theme::look;
using blocks::StatusKind;
using components::runtime_automations::CreatorAutomations;
using tarvex_platform::variant::Overloaded;

constexpr double kRowSpacing = 7;
constexpr double kDepthIndent = 16;
constexpr double kRowPadLeft = 6;
constexpr double kFrontSlotWidth = 14;
constexpr std::size_t kShownAutomations = 100;

struct FilterChip {
    SidebarFilter filter;
    std::string_view label;
    std::optional<char32_t> glyph;
    std::string_view singular;
    std::optional<Message> create;
};

const std::array<FilterChip, 7>& filter_chips() {
    static const std::array<FilterChip, 7> kChips{{
        {SidebarFilter::All, "All", std::nullopt, "", std::nullopt},
        {SidebarFilter::Aliases, "Aliases", kAliasGlyph, "Alias", NewAlias{}},
        {SidebarFilter::Triggers, "Triggers", kTriggerGlyph, "Trigger", NewTrigger{}},
        {SidebarFilter::Hotkeys, "Hotkeys", kHotkeyGlyph, "Hotkey", NewHotkey{}},
        {SidebarFilter::Folders, "Folders", kFolderGlyph, "Folder", NewFolder{}},
        {SidebarFilter::Modules, "Modules", kModuleGlyph, "Module", NewModule{}},
        {SidebarFilter::Packages, "Packages", kPackageGlyph, "Package", NewPackage{}},
    }};
    return kChips;
}

// What one walk of the sidebar reads, worked out once per view.
struct Context {
    const State& state;
    const blocks::BlockLook& look;
    std::string folded_query;
    bool expand_all;
};

bool matches(const Context& context, std::string_view folded_name) {
    return search_matches(context.folded_query, folded_name);
}

// Without a folder path the row has no chevron.
struct FolderToggle {
    std::optional<std::string> path;
    bool collapsed = false;
};

struct TreeRow {
    std::size_t depth = 0;
    FolderToggle toggle;
    StatusKind status = StatusKind::Ok;
    char32_t glyph = kAliasGlyph;
    std::string name;
    bool selected = false;
    Message press;
    std::string id;
    std::optional<Element> trailing;
};

Element front_slot(const Context& context, const FolderToggle& toggle) {
    if (!toggle.path) return element::space(element::fixed(kFrontSlotWidth), element::shrink);
    constexpr double kChevronSize = 10;
    const char32_t chevron = toggle.collapsed ? icons::kChevronRight : icons::kChevronDown;
    return element::button<Message>(icon(chevron, kChevronSize).color(context.look.muted))
        .id("automations-sidebar-chevron-" + *toggle.path)
        .padding(element::Padding::axes(0, 2))
        .style(context.look.styles.tab)
        .on_press(ToggleSidebarGroup{*toggle.path});
}

Element tree_row(const Context& context, TreeRow row) {
    const blocks::BlockLook& look = context.look;
    const bool off = row.status == StatusKind::Inactive;
    auto line = element::row<Message>(
                    {front_slot(context, row.toggle), blocks::status_dot<Message>(look, row.status),
                     icon(row.glyph, metrics::kBodyTextSize).color(off ? look.faint : look.muted),
                     body_text(std::move(row.name), off ? look.muted : look.text)})
                    .spacing(kRowSpacing)
                    .align_y(element::Alignment::Center);
    if (row.trailing) {
        line.push(element::horizontal_space());
        line.push(std::move(*row.trailing));
    }
    const double left = kRowPadLeft + kDepthIndent * static_cast<double>(row.depth);
    return element::button<Message>(line)
        .id(std::move(row.id))
        .width(element::fill)
        .padding(element::Padding::sides(3, 6, 3, left))
        .style(row.selected ? look.styles.list_row_selected : look.styles.list_row)
        .on_press(std::move(row.press));
}

bool subtree_has_match(const Context& context, const FolderTree& tree) {
    for (const auto& [name, node] : tree) {
        if (matches(context, node.facts.folded_name)) return true;
        const auto* folder = std::get_if<folder_tree::Folder>(&node.value);
        if (folder && subtree_has_match(context, folder->entries)) return true;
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

void folder_rows(const Context& context, const FolderTree& tree, std::size_t depth,
                 const std::string& parent, std::vector<Element>& rows) {
    const SidebarFilter filter = context.state.sidebar_filter;
    for (const auto& [name, node] : tree) {
        const auto* folder = std::get_if<folder_tree::Folder>(&node.value);
        if (!folder) continue;
        const std::string path = parent.empty() ? name : parent + "/" + name;
        const bool collapsed =
            !context.expand_all && context.state.collapsed_folders.contains(path);
        TreeRow row{.depth = depth,
                    .toggle = {},
                    .status = node.facts.status,
                    .glyph = kFolderGlyph,
                    .name = name,
                    .selected =
                        context.state.selection == SidebarSelection(selection::Folder{path}),
                    .press = SelectFolder{path},
                    .id = "automations-sidebar-folder-" + path,
                    .trailing = std::nullopt};
        if (filter == SidebarFilter::Folders) {
            if (matches(context, node.facts.folded_name)) rows.push_back(tree_row(context, row));
            continue;
        }
        if (filter == SidebarFilter::All &&
            (context.folded_query.empty() || subtree_has_match(context, folder->entries))) {
            row.toggle = FolderToggle{path, collapsed};
            rows.push_back(tree_row(context, row));
        }
        if (collapsed) continue;
        folder_rows(context, folder->entries, depth + 1, path, rows);
    }
    for (const auto& [name, node] : tree) {
        const std::optional<folder_tree::ItemKind> kind = folder_tree::kind_of(node);
        if (!kind || !kind_shown(filter, *kind) || !matches(context, node.facts.folded_name)) {
            continue;
        }
        const std::optional<std::string>& folder = folder_tree::item_folder(node);
        rows.push_back(
            tree_row(context, TreeRow{.depth = flat_filter(filter) ? 0 : depth,
                                      .toggle = {},
                                      .status = node.facts.status,
                                      .glyph = kind_glyph(*kind),
                                      .name = name,
                                      .selected = context.state.selection ==
                                                  SidebarSelection(selection::Item{name, folder}),
                                      .press = SelectItem{name, folder},
                                      .id = "automations-sidebar-item-" + parent + "/" + name,
                                      .trailing = std::nullopt}));
    }
}

Element ghost_row(const Context& context, Element content, double left, Message press,
                  std::string id) {
    return element::button<Message>(content)
        .id(std::move(id))
        .width(element::fill)
        .padding(element::Padding::sides(3, 6, 3, left))
        .style(context.look.styles.tab)
        .on_press(std::move(press));
}

// The runtime aliases and triggers a module registered, folded behind a count row.
void script_automation_rows(const Context& context, const std::string& owner,
                            const CreatorAutomations& automations, std::vector<Element>& rows) {
    const std::size_t total = automations.aliases.size() + automations.triggers.size();
    if (total == 0) return;
    const bool expanded = context.state.expanded_owners.contains(owner);
    constexpr double kCountSize = 12;
    constexpr double kChevronSize = 10;
    constexpr double kHeaderLeft = 22;
    constexpr double kMoreLeft = 38;
    rows.push_back(
        ghost_row(context,
                  element::row<Message>(
                      {icon(expanded ? icons::kChevronDown : icons::kChevronRight, kChevronSize)
                           .color(context.look.muted),
                       body_text(fmt::format("{} automation{}", total, total == 1 ? "" : "s"),
                                 context.look.muted, kCountSize)})
                      .spacing(kRowSpacing)
                      .align_y(element::Alignment::Center),
                  kHeaderLeft, ToggleScriptGroup{owner}, "automations-sidebar-owner-" + owner));
    if (!expanded) return;
    const std::size_t limit =
        context.state.owners_in_full.contains(owner) ? total : kShownAutomations;
    std::size_t shown = 0;
    const auto add = [&](const auto& entries, std::uint8_t kind, char32_t glyph) {
        for (const auto& [name, entry] : entries) {
            if (shown >= limit) return;
            ++shown;
            rows.push_back(tree_row(
                context,
                TreeRow{
                    .depth = 2,
                    .toggle = {},
                    .status = entry.enabled ? StatusKind::Ok : StatusKind::Inactive,
                    .glyph = glyph,
                    .name = name,
                    .selected = context.state.selection ==
                                SidebarSelection(selection::ScriptAutomation{owner, name, kind}),
                    .press = SelectScriptAutomation{owner, name, kind},
                    .id = fmt::format("automations-sidebar-runtime-{}-{}-{}", owner, kind, name),
                    .trailing = std::nullopt}));
        }
    };
    add(automations.aliases, 0, kAliasGlyph);
    add(automations.triggers, 1, kTriggerGlyph);
    if (shown < total) {
        rows.push_back(ghost_row(context,
                                 body_text(fmt::format("Show {} more\u2026", total - shown),
                                           context.look.faint, kCountSize),
                                 kMoreLeft, ToggleScriptSubgroup{owner},
                                 "automations-sidebar-more-" + owner));
    }
}

void module_rows(const Context& context, std::vector<Element>& rows) {
    for (const auto& module : context.state.modules) {
        const std::string& name = module.relative_path;
        if (!matches(context, tarvex_records::script_packages::to_unicode_lowercase(name)))
            continue;
        rows.push_back(
            tree_row(context, TreeRow{.depth = 0,
                                      .toggle = {},
                                      .status = StatusKind::Ok,
                                      .glyph = kModuleGlyph,
                                      .name = name,
                                      .selected = context.state.selection ==
                                                  SidebarSelection(selection::Module{name}),
                                      .press = SelectModule{name},
                                      .id = "automations-sidebar-module-" + name,
                                      .trailing = std::nullopt}));
        if (const CreatorAutomations* registered =
                components::runtime_automations::find_item_by_name_key(context.state.item_map,
                                                                       name)) {
            script_automation_rows(context, "module:" + name, *registered, rows);
        }
    }
}

Element section_label(const Context& context, std::string_view title) {
    return element::container<Message>(blocks::small_text(context.look, title))
        .padding(element::Padding::sides(10, 0, 2, 4));
}

Element new_menu_entry(const Context& context, char32_t glyph, std::string label, Message press,
                       std::string id) {
    return element::button<Message>(
               element::row<Message>(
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
    auto menu = element::column<Message>().spacing(2);
    for (const FilterChip& chip : filter_chips()) {
        if (!chip.create) continue;
        menu.push(new_menu_entry(context, *chip.glyph, std::string(chip.singular), *chip.create,
                                 "automations-sidebar-new-" + std::string(chip.label)));
    }
    return element::container<Message>(menu).padding(6).style(context.look.menu);
}

Element search_box(const Context& context) {
    const blocks::BlockLook& look = context.look;
    constexpr double kGlyphSize = 12;
    auto row = element::row<Message>({icon(icons::kSearch, kGlyphSize).color(look.faint),
                                      element::text_input<Message>("Search automations\u2026",
                                                                   context.state.search_query)
                                          .id("automations-sidebar-search")
                                          .size(metrics::kBodyTextSize)
                                          .style(look.styles.text_input)
                                          .on_input([](std::string text) {
                                              return Message(FilterChanged{std::move(text)});
                                          })})
                   .spacing(6)
                   .align_y(element::Alignment::Center);
    if (!context.state.search_query.empty()) {
        row.push(element::button<Message>(body_text("\u2715", look.muted, kGlyphSize))
                     .id("automations-sidebar-clear")
                     .padding(2)
                     .style(look.styles.tab)
                     .on_press(ClearFilter{}));
    }
    return element::container<Message>(row)
        .padding(element::Padding::sides(6, 8, 6, 10))
        .style(look.card);
}

std::uint64_t chip_count(const State& state, SidebarFilter filter) {
    switch (filter) {
    case SidebarFilter::All:
        return 0;
    case SidebarFilter::Aliases:
        return state.summary.aliases;
    case SidebarFilter::Triggers:
        return state.summary.triggers;
    case SidebarFilter::Hotkeys:
        return state.summary.hotkeys;
    case SidebarFilter::Folders:
        return state.summary.folders;
    case SidebarFilter::Modules:
        return state.modules.size();
    case SidebarFilter::Packages:
        return state.local_packages.size() + state.installed_packages.size();
    }
    return 0;
}

Element chips(const Context& context) {
    const AutomationsLook& window_look = *context.state.look;
    constexpr double kChipText = metrics::kSmallTextSize;
    constexpr double kGlyphSize = 10;
    auto flow = element::flow<Message>().spacing(6).line_spacing(6);
    for (const FilterChip& chip : filter_chips()) {
        auto content = element::row<Message>().spacing(6).align_y(element::Alignment::Center);
        if (chip.glyph) content.push(icon(*chip.glyph, kGlyphSize).color(context.look.muted));
        content.push(element::text(std::string(chip.label)).size(kChipText));
        if (chip.filter != SidebarFilter::All) {
            const std::uint64_t count = chip_count(context.state, chip.filter);
            content.push(body_text(std::to_string(count),
                                   count == 0 ? context.look.faint : context.look.muted,
                                   kChipText));
        }
        const bool selected = context.state.sidebar_filter == chip.filter;
        flow.push(element::button<Message>(content)
                      .id("automations-sidebar-chip-" + std::string(chip.label))
                      .padding(element::Padding::axes(4, 9))
                      .style(selected ? window_look.chip_selected : window_look.chip)
                      .on_press(SelectSidebarSection{static_cast<std::uint8_t>(chip.filter)}));
    }
    return flow;
}

std::optional<Element> create_button(const Context& context) {
    const FilterChip& chip = filter_chips()[static_cast<std::size_t>(context.state.sidebar_filter)];
    if (!chip.create) return std::nullopt;
    constexpr double kGlyphSize = 10;
    return element::button<Message>(
               element::row<Message>({icon(icons::kPlusLg, kGlyphSize).color(context.look.muted),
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
    auto column = element::column<Message>().spacing(8);
    column.push(
        element::button<Message>(
            element::row<Message>({icon(icons::kPlusLg, metrics::kBodyTextSize),
                                   element::text("New").size(14), element::horizontal_space(),
                                   icon(icons::kChevronDown, 11)})
                .spacing(8)
                .align_y(element::Alignment::Center))
            .id("automations-sidebar-new")
            .width(element::fill)
            .padding(element::Padding::axes(8, 12))
            .style(look.styles.primary)
            .on_press(ToggleCreateMenu{}));
    if (context.state.new_menu_open) column.push(new_menu(context));
    column.push(search_box(context));
    column.push(chips(context));
    if (auto create = create_button(context)) column.push(std::move(*create));
    return column;
}

Element list(const Context& context) {
    const SidebarFilter filter = context.state.sidebar_filter;
    auto column = element::column<Message>().spacing(3);
    const bool scripts = filter == SidebarFilter::All || filter == SidebarFilter::Aliases ||
                         filter == SidebarFilter::Triggers || filter == SidebarFilter::Hotkeys ||
                         filter == SidebarFilter::Folders;
    if (scripts) {
        std::vector<Element> rows;
        folder_rows(context, context.state.folder_tree, 0, "", rows);
        if (!rows.empty()) {
            column.push(section_label(context, "Scripts"));
            for (Element& row : rows) {
                column.push(std::move(row));
            }
        }
    }
    if (filter == SidebarFilter::All || filter == SidebarFilter::Modules) {
        std::vector<Element> rows;
        module_rows(context, rows);
        if (!rows.empty()) {
            column.push(section_label(context, "Modules"));
            for (Element& row : rows) {
                column.push(std::move(row));
            }
        }
    }
    return element::container<Message>(element::scrollable<Message>(column).height(element::fill))
        .padding(element::Padding::axes(6, 0))
        .height(element::fill);
}

Element footer(const Context& context) {
    const blocks::BlockLook& look = context.look;
    const std::uint64_t errors = context.state.summary.errors;
    Element notice =
        errors == 0 ? Element(element::row<Message>())
                    : Element(body_text(fmt::format("{} error{}", errors, errors == 1 ? "" : "s"),
                                        look.theme.danger, metrics::kSmallTextSize)
                                  .id("automations-sidebar-errors"));
    return element::container<Message>(
               element::row<Message>({blocks::status_dot<Message>(look, StatusKind::Ok),
                                      element::text(context.state.server_name).size(12),
                                      element::horizontal_space(), notice,
                                      element::button<Message>(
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

bool search_matches(std::string_view folded_query, std::string_view folded_name) {
    return folded_query.empty() || folded_name.find(folded_query) != std::string_view::npos;
}

Element automations_sidebar_view(const State& state) {
    const Context context{
        .state = state,
        .look = state.look->blocks,
        .folded_query = tarvex_records::script_packages::to_unicode_lowercase(state.search_query),
        .expand_all = !state.search_query.empty()};
    return element::container<Message>(
               element::column<Message>({head(context), list(context), footer(context)})
                   .spacing(10)
                   .height(element::fill))
        .width(element::fixed(kSidebarWidth))
        .height(element::fill)
        .padding(12)
        .style(state.look->sidebar);
}

} // namespace tarvex_ui::windows::automations::sidebar
