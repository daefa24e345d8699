#pragma once

#include <cstddef>
#include <string>

namespace tarvex_ui::windows::automations::palette {

/// The command palette while it is open: its query and the highlighted entry.
struct PaletteState {
    bool open = false;
    std::string query;
    std::size_t selected = 0;
};

} // namespace tarvex_ui::windows::automations::palette
