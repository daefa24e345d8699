/*
 * Turns the sidebar's messages into edits of `SidebarState` or into window steps. `sidebar_update`
 * picks the `handle` overload by message type; the fold, menu, search, filter and scroll handlers
 * change the state and return an empty update, while the two that open a page queue steps and
 * leave the state alone. Folding or filtering does not rebuild the list here: the next
 * `sidebar_rows` call finds its key changed.
 */
#include "windows/automations/sidebar/update.hpp"

#include "windows/automations/sidebar/rows.hpp"

namespace tarvex_ui::windows::automations::sidebar {
namespace {

PageUpdate handle(SidebarState& state, ToggleSidebarGroup toggle, const AutomationsContext&) {
    toggle_key(state.collapsed_folders, toggle.key);
    return {};
}

PageUpdate handle(SidebarState& state, ToggleScriptGroup toggle, const AutomationsContext&) {
    toggle_key(state.expanded_owners, toggle.key);
    return {};
}

PageUpdate handle(SidebarState& state, ToggleScriptSubgroup toggle, const AutomationsContext&) {
    toggle_key(state.owners_in_full, toggle.key);
    return {};
}

PageUpdate handle(SidebarState& state, ToggleCreateMenu, const AutomationsContext&) {
    state.new_menu_open = !state.new_menu_open;
    return {};
}

PageUpdate handle(SidebarState& state, FilterChanged changed, const AutomationsContext&) {
    state.search_query = std::move(changed.text);
    return {};
}

PageUpdate handle(SidebarState& state, ClearFilter, const AutomationsContext&) {
    state.search_query.clear();
    return {};
}

PageUpdate handle(SidebarState& state, SelectSidebarSection section, const AutomationsContext&) {
    constexpr std::uint8_t kLastSection = static_cast<std::uint8_t>(SidebarFilter::Packages);
    // The section arrives as a plain number, so it is checked before the cast: 6 selects Packages,
    // 7 leaves the filter as it was. `create_button` indexes the chip table with this value and
    // relies on the bound.
    if (section.section <= kLastSection) {
        state.filter = static_cast<SidebarFilter>(section.section);
    }
    return {};
}

PageUpdate handle(SidebarState& state, SidebarScrolled scrolled,
                  const AutomationsContext& context) {
    // The new offset is measured against the layout of the current lines, which `sidebar_rows`
    // hands back from its memo while nothing changed.
    state.scroll = tarvex_toolkit::lists::scrolled(state.scroll, scrolled.event,
                                                   *sidebar_rows(state, context)->layout);
    return {};
}

PageUpdate handle(SidebarState&, OpenInstalledPackageRef open, const AutomationsContext&) {
    PageUpdate update;
    update.steps.emplace_back(window_step::ShowPage{
        .selection = selection::PackageDependency{open.requiring, open.reference},
        .page = PackageDetailPage{open.reference}});
    // The reference is moved out only in this last step, since the page step above copies it
    // twice.
    update.steps.emplace_back(window_step::OpenInstalledPackagePage{std::move(open.reference)});
    return update;
}

PageUpdate handle(SidebarState&, SelectScriptAutomation open, const AutomationsContext&) {
    PageUpdate update;
    // Members are initialized in the order written, so `.selection` copies the strings before
    // `.page` moves them out.
    update.steps.emplace_back(window_step::ShowPage{
        .selection = selection::ScriptAutomation{open.owner, open.name, open.kind},
        .page = ScriptAutomationPage{std::move(open.owner), std::move(open.name), open.kind}});
    return update;
}

} // namespace

PageUpdate sidebar_update(SidebarState& state, Message message, const AutomationsContext& context) {
    // Every alternative has its `handle` overload: a new message without one does not compile.
    return std::visit(
        [&](auto& alternative) { return handle(state, std::move(alternative), context); }, message);
}

void reveal_selection(SidebarState& state, const AutomationsContext& context) {
    const std::shared_ptr<const SidebarRows> rows = sidebar_rows(state, context);
    // A selection that has no row, such as one the search hides, leaves the scroll where it is.
    if (const std::optional<std::size_t> row = selected_row(*rows, context.selection)) {
        state.scroll = tarvex_toolkit::lists::revealed(state.scroll, *row, *rows->layout);
    }
}

} // namespace tarvex_ui::windows::automations::sidebar
