#pragma once

#include "windows/automations/state.hpp"
#include "windows/automations/view_parts.hpp"

#include <cstdint>
#include <functional>
#include <string>

// The recurring pieces of the package pages.

namespace tarvex_ui::windows::automations::package_page {

/// A figure: the value large and light over its caption in small muted capitals.
[[nodiscard]] Element title_with_caption(const blocks::BlockLook& look, std::string title,
                                         std::string_view caption);

/// "Rate" and five equal star buttons, `id`-1 to `id`-5; the n-th sends `rated(n)`. The
/// control shows no current rating: the rating figure beside it does.
[[nodiscard]] Element
rating_stars_input(const State& state, std::string_view id,
                   const std::function<automations::Message(std::int16_t)>& rated);

/// One of the page's two tabs ("README", "Source"): it sends `press` also when it is the
/// current one.
[[nodiscard]] Element detail_tab_button(const blocks::BlockLook& look, std::string label,
                                        bool selected, automations::Message press, std::string id);

/// A file of a package's file list: as wide as its column, so the list reads evenly.
[[nodiscard]] Element icon_tab_button(const blocks::BlockLook& look, std::string label,
                                      bool selected, automations::Message press, std::string id);

} // namespace tarvex_ui::windows::automations::package_page
