#pragma once

#include "lists/row_list.hpp"

#include <cstdint>
#include <string>
#include <variant>

// The sidebar's groups, filter and scrolling, and the rows that open a page without the
// unsaved-edits guard.

namespace tarvex_ui::windows::automations {

struct ToggleSidebarGroup {
    std::string key;
};
struct ToggleScriptGroup {
    std::string key;
};
struct ToggleScriptSubgroup {
    std::string key;
};
struct ToggleCreateMenu {};
struct FilterChanged {
    std::string text;
};
struct ClearFilter {};
struct SelectSidebarSection {
    std::uint8_t section = 0;
};
/// The list was scrolled or resized, or its scroll bar used.
struct SidebarScrolled {
    tarvex_toolkit::lists::ListEvent event;
};

// Navigation that is never held.

struct OpenInstalledPackageRef {
    std::string requiring;
    std::string reference;
};
struct SelectScriptAutomation {
    std::string owner;
    std::string name;
    std::uint8_t kind = 0;
};

namespace sidebar {
using Message = std::variant<ToggleSidebarGroup, ToggleScriptGroup, ToggleScriptSubgroup,
                             ToggleCreateMenu, FilterChanged, ClearFilter, SelectSidebarSection,
                             SidebarScrolled, OpenInstalledPackageRef, SelectScriptAutomation>;
} // namespace sidebar

} // namespace tarvex_ui::windows::automations
