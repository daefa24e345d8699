#pragma once

#include "windows/automations/steps.hpp"

// Edits whatever editing page is open, and the answers to the unsaved-edits guard.

namespace tarvex_ui::windows::automations::editing {

[[nodiscard]] Update editing_update(State& state, Message message);

/// Whether `message` edits the open page's text, which then has unsaved edits.
[[nodiscard]] bool marks_unsaved(const Message& message);

} // namespace tarvex_ui::windows::automations::editing
