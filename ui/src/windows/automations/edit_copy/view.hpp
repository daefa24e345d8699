#pragma once

#include "windows/automations/state.hpp"
#include "windows/automations/view_parts.hpp"

#include <optional>
#include <string_view>

namespace tarvex_ui::windows::automations::edit_copy {

/// "Edit a copy" of the installed package `specifier`, with the line about the last copy; none
/// for a package installed only as a requirement or opened under another package.
[[nodiscard]] std::optional<Element> edit_copy_view(const State& state, std::string_view specifier);

} // namespace tarvex_ui::windows::automations::edit_copy
