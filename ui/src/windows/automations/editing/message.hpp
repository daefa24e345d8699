#pragma once

#include "editor/content.hpp"

#include <variant>

// What every editing page shares: the script editor, the on/off switch, and the answers to
// the unsaved-edits guard.

namespace tarvex_ui::windows::automations {

struct EditorAction {
    tarvex_toolkit::editor::Action action;
};
struct ToggleEnabled {};
struct DiscardEdits {};
struct DiscardAndContinue {};
struct KeepEditing {};

namespace editing {
using Message =
    std::variant<EditorAction, ToggleEnabled, DiscardEdits, DiscardAndContinue, KeepEditing>;
} // namespace editing

} // namespace tarvex_ui::windows::automations
