#pragma once

#include "element/element.hpp"
#include "looks/map_editor_look.hpp"
#include "windows/map_editor/message.hpp"

#include <optional>
#include <string>
#include <utility>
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

/// The text sizes of a dialog's question, notes, hints and inputs, and the space between the
/// parts of its body.
inline constexpr double kQuestionSize = 13;
inline constexpr double kNoteSize = 12;
inline constexpr double kHintSize = 11;
inline constexpr double kInputSize = 14;
inline constexpr double kBodySpacing = 10;

/// Whether `name` holds more than white space.
[[nodiscard]] bool has_name(const std::string& name);

/// The one-line input of a naming dialog: every edit sends a `Changed` with the whole text,
/// Enter sends `submit`.
template <typename Changed>
[[nodiscard]] tarvex_toolkit::element::Element<Message>
name_input(std::string placeholder, const std::string& name, std::string id, Message submit,
           const looks::MapEditorLook& look) {
    return tarvex_toolkit::element::text_input<Message>(std::move(placeholder), name)
        .id(std::move(id))
        .size(kInputSize)
        .padding(5)
        .style(look.styles.text_input)
        .on_input([](std::string text) { return Message(Changed{std::move(text)}); })
        .on_submit(std::move(submit));
}

/// `error`, when there is one, in the danger colour under what `body` holds.
void push_error(tarvex_toolkit::element::Column<Message>& body,
                const std::optional<std::string>& error, const looks::MapEditorLook& look);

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
