#pragma once

#include <optional>
#include <string>

namespace tarvex_ui::windows::automations::edit_copy {

struct EditCopyState {
    /// The name of the copy being written.
    std::optional<std::string> copying;
    /// The page's line about the last copy: under way, done, or why it failed.
    std::optional<std::string> status;
};

} // namespace tarvex_ui::windows::automations::edit_copy
