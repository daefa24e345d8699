#pragma once

#include "element/element.hpp"
#include "looks/map_editor_look.hpp"
#include "windows/map_editor/message.hpp"

#include <optional>
#include <string>
#include <vector>

// The pieces every map editor dialog is built of: its texts, buttons and footer.
namespace tarvex_ui::windows::map_editor::dialogs {

/// A dialog's text at `size`, with the dialogs' line height.
[[nodiscard]] tarvex_toolkit::element::Text dialog_text(std::string content, double size);
/// The same in the muted, danger or success colour.
[[nodiscard]] tarvex_toolkit::element::Text muted_text(std::string content, double size,
                                                       const looks::MapEditorLook& look);
[[nodiscard]] tarvex_toolkit::element::Text danger_text(std::string content, double size,
                                                        const looks::MapEditorLook& look);
[[nodiscard]] tarvex_toolkit::element::Text success_text(std::string content, double size,
                                                         const looks::MapEditorLook& look);

enum class ButtonKind { Primary, Secondary };
/// A dialog button of text size `size`; disabled without a message.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
dialog_button(const looks::MapEditorLook& look, std::string label, std::string id, ButtonKind kind,
              std::optional<Message> press, double size = 13);
/// The buttons at the right edge, in order.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
footer_row(std::vector<tarvex_toolkit::element::Element<Message>> buttons, double spacing = 10);
/// "Cancel", closing the dialog.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
cancel_button(const looks::MapEditorLook& look);

} // namespace tarvex_ui::windows::map_editor::dialogs
