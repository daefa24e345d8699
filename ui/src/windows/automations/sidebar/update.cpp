#include "windows/automations/sidebar/update.hpp"

#include "windows/automations/package_page/update.hpp"
#include "windows/automations/sidebar/rows.hpp"

namespace tarvex_ui::windows::automations::sidebar {
namespace {

Update handle(State& state, ToggleSidebarGroup toggle) {
    toggle_key(state.collapsed_folders, toggle.key);
    return {};
}

Update handle(State& state, ToggleScriptGroup toggle) {
    toggle_key(state.expanded_owners, toggle.key);
    return {};
}

Update handle(State& state, ToggleScriptSubgroup toggle) {
    toggle_key(state.owners_in_full, toggle.key);
    return {};
}

Update handle(State& state, ToggleCreateMenu) {
    state.new_menu_open = !state.new_menu_open;
    return {};
}

Update handle(State& state, FilterChanged changed) {
    state.search_query = std::move(changed.text);
    return {};
}

Update handle(State& state, ClearFilter) {
    state.search_query.clear();
    return {};
}

Update handle(State& state, SelectSidebarSection section) {
    constexpr std::uint8_t kLastSection = static_cast<std::uint8_t>(SidebarFilter::Packages);
    if (section.section <= kLastSection) {
        state.sidebar_filter = static_cast<SidebarFilter>(section.section);
    }
    return {};
}

Update handle(State& state, SidebarScrolled scrolled) {
    state.sidebar_scroll = tarvex_toolkit::lists::scrolled(state.sidebar_scroll, scrolled.event,
                                                           *sidebar_rows(state)->layout);
    return {};
}

Update handle(State& state, OpenInstalledPackageRef open) {
    show_page(state, selection::PackageDependency{open.requiring, open.reference},
              PackageDetailPage{open.reference});
    return package_page::open_installed_package_page(state, open.reference);
}

Update handle(State& state, SelectScriptAutomation open) {
    show_page(state, selection::ScriptAutomation{open.owner, open.name, open.kind},
              ScriptAutomationPage{open.owner, open.name, open.kind});
    return {};
}

} // namespace

Update sidebar_update(State& state, Message message) {
    // Every alternative has its `handle` overload: a new message without one does not compile.
    return std::visit([&state](auto& alternative) { return handle(state, std::move(alternative)); },
                      message);
}

void reveal_selection(State& state) {
    const std::shared_ptr<const SidebarRows> rows = sidebar_rows(state);
    if (const std::optional<std::size_t> row = selected_row(*rows, state.selection)) {
        state.sidebar_scroll =
            tarvex_toolkit::lists::revealed(state.sidebar_scroll, *row, *rows->layout);
    }
}

} // namespace tarvex_ui::windows::automations::sidebar
