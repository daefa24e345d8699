#pragma once

#include "lists/row_list.hpp"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace tarvex_ui::windows::automations {

/// The sidebar's section filter, in chip order.
enum class SidebarFilter : std::uint8_t {
    All,
    Aliases,
    Triggers,
    Hotkeys,
    Folders,
    Modules,
    Packages
};

namespace sidebar {

struct SidebarMemo;

/// The sidebar's New menu, search, filter, folds and scrolling.
struct SidebarState {
    bool new_menu_open = false;
    std::string search_query;
    SidebarFilter filter = SidebarFilter::All;
    /// The folders folded shut, by path.
    std::set<std::string> collapsed_folders;
    /// The owners whose registered automations are listed, and those listed past the first
    /// hundred.
    std::set<std::string> expanded_owners;
    std::set<std::string> owners_in_full;
    tarvex_toolkit::lists::ListScroll scroll;
    /// What the sidebar was last built from and the result: the view stays a function of the
    /// state, this only spares building the same sidebar twice. A copy of the state shares it.
    mutable std::shared_ptr<SidebarMemo> memo;
};

} // namespace sidebar

} // namespace tarvex_ui::windows::automations
