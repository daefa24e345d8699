#pragma once

#include "element/element.hpp"
#include "windows/automations/state.hpp"

namespace tarvex_ui::windows::automations::item_editor {

/// The alias, trigger or hotkey editor page: header with chip row and folder picker, the
/// kind's fields, the pattern test pane, the behaviour and the script.
[[nodiscard]] tarvex_toolkit::element::Element<automations::Message>
item_editor_view(const State& state, const ItemEditorPage& page);

/// The page's action bar (Delete, the unsaved marker, Discard, Save or Create), kept below
/// the scrolled page by the window.
[[nodiscard]] tarvex_toolkit::element::Element<automations::Message>
item_editor_footer(const State& state, const ItemEditorPage& page);

/// The options of the folder picker: the top level, every folder in byte order, then
/// `current` when the tree no longer holds it.
[[nodiscard]] std::vector<std::string> folder_options(const State& state,
                                                      const std::optional<std::string>& current);

/// "(top level)", the picker's name for no folder.
inline constexpr std::string_view kTopLevelOption = "(top level)";

} // namespace tarvex_ui::windows::automations::item_editor
