#pragma once

#include "windows/automations/state.hpp"
#include "windows/automations/view_parts.hpp"

#include <optional>
#include <string>

namespace tarvex_ui::windows::automations::discover {

/// Whether "tarvex://owner/name" is among the installed packages, compared exactly.
[[nodiscard]] bool is_package_installed(const State& state, std::string_view owner,
                                        std::string_view name);

/// "★ 4.3 (8)" with the star in `star`, or "unrated".
[[nodiscard]] std::vector<element::Span> rating_spans(std::optional<double> average,
                                                      std::uint64_t count, element::Color star);

/// One search result: title, Installed pill, description, facts, and Manage or View and
/// Install.
[[nodiscard]] Element package_card(const State& state,
                                   const package_records::PackageSearchResult& result);

/// The Discover page.
[[nodiscard]] Element discover_view(const State& state);

} // namespace tarvex_ui::windows::automations::discover
