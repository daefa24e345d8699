/*
 * Implements the texts, buttons and footer that the dialog bodies share. The coloured texts all go
 * through `dialog_text`, and Cancel goes through `dialog_button`, so a change to either reaches
 * everything built on it. Colours and button styles come from the look passed in, while sizes come
 * from the caller.
 */
#include "windows/map_editor/dialogs/parts.hpp"

#include "looks/map_editor_look.hpp"
#include "text/utf8.hpp"

#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {

namespace element = tarvex_toolkit::element;

namespace {
constexpr double kLineHeight = 1.3;
} // namespace

// Trims as the creating updates do, so a button enabled by this test is not refused there for an
// empty name.
bool has_name(const std::string& name) {
    return !tarvex_platform::text::trim_white_space(name).empty();
}

// Adds nothing when there is no error, so the body has no gap where it would stand. Its place is
// the end of what was pushed so far, so call it before pushing the footer.
void push_error(element::Column<Message>& body, const std::optional<std::string>& error,
                const looks::MapEditorLook& look) {
    if (error) body.push(danger_text(*error, kNoteSize, look));
}

element::Text dialog_text(std::string content, double size) {
    return element::text(std::move(content))
        .size(size)
        .line_height(element::LineHeight::relative(kLineHeight));
}

element::Text muted_text(std::string content, double size, const looks::MapEditorLook& look) {
    return dialog_text(std::move(content), size).color(look.muted);
}

element::Text danger_text(std::string content, double size, const looks::MapEditorLook& look) {
    return dialog_text(std::move(content), size).color(look.theme.danger);
}

element::Text success_text(std::string content, double size, const looks::MapEditorLook& look) {
    return dialog_text(std::move(content), size).color(look.theme.success);
}

element::Element<Message> dialog_button(const looks::MapEditorLook& look, std::string label,
                                        std::string id, ButtonKind kind,
                                        std::optional<Message> press, double size) {
    return element::button<Message>(dialog_text(std::move(label), size))
        .id(std::move(id))
        .style(kind == ButtonKind::Primary ? look.styles.primary : look.styles.secondary)
        .on_press_maybe(std::move(press));
}

// The flexible space comes first and takes the free width, which pushes the buttons to the right
// edge. It is a child of the row like the buttons, so `spacing` also applies between it and the
// first one.
element::Element<Message> footer_row(std::vector<element::Element<Message>> buttons,
                                     double spacing) {
    auto row = element::row<Message>({element::horizontal_space()})
                   .spacing(spacing)
                   .align_y(element::Alignment::Center);
    for (auto& button : buttons)
        row.push(std::move(button));
    return row;
}

// Has one fixed id and always a message, so every dialog using it can be closed this way.
element::Element<Message> cancel_button(const looks::MapEditorLook& look) {
    return dialog_button(look, "Cancel", "map-editor-dialog-cancel", ButtonKind::Secondary,
                         CloseDialog{});
}

} // namespace tarvex_ui::windows::map_editor::dialogs
