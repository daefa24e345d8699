#pragma once

#include "element/element.hpp"
#include "windows/automations/message.hpp"
#include "windows/automations/state.hpp"

#include <string_view>

namespace tarvex_ui::windows::automations::sidebar {

/// The sidebar's fixed width; what floats over the window keeps clear of it.
inline constexpr double kSidebarWidth = 282;
/// The list's lines: known before layout, so the list builds only those in view. A row's
/// name does not wrap.
inline constexpr double kListRowHeight = 23;
inline constexpr double kListSectionHeight = 27;
inline constexpr double kListSpacing = 3;

/// The sidebar: the New button and menu, the search box, the filter chips with their counts,
/// the create button of the chosen kind, the Scripts and Modules sections and the footer with
/// the server and its error count.
[[nodiscard]] tarvex_toolkit::element::Element<automations::Message>
automations_sidebar_view(const State& state);

/// Whether `folded_name` (a name in lower case) holds the lower-cased query; an empty query
/// matches every name.
[[nodiscard]] bool search_matches(std::string_view folded_query, std::string_view folded_name);

} // namespace tarvex_ui::windows::automations::sidebar
