#pragma once

#include "windows/automations/item_editor/state.hpp"

#include <string_view>

namespace tarvex_ui::windows::automations::item_editor {

/// Compiles the page's patterns whose text changed (a text compiled before is not compiled
/// again) and matches them against `sample`: the row dots, the invalid-row flag and the test
/// pane's verdict. An alias is tested as a command, a trigger as a line of output.
void refresh_checks(ItemEditorPage& page, std::string_view sample);

} // namespace tarvex_ui::windows::automations::item_editor
