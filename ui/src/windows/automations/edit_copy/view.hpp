#pragma once

#include "windows/automations/state.hpp"
#include "windows/automations/view_parts.hpp"

#include <string_view>

namespace tarvex_ui::windows::automations::edit_copy {

/// "Edit a copy" of the installed package `specifier`, with the line about the last copy; its
/// button sends nothing until the package's version record is loaded, nor while a copy runs.
[[nodiscard]] Element edit_copy_view(const State& state, std::string_view specifier);

} // namespace tarvex_ui::windows::automations::edit_copy
