/*
 * Lays out the new-map dialog from the shared parts: question, name input, the last error if there
 * is one, and the footer.
 */
#include "windows/map_editor/dialogs/new_area/view.hpp"

#include "looks/map_editor_look.hpp"
#include "windows/map_editor/dialogs/parts.hpp"

#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {

namespace element = tarvex_toolkit::element;
using element::Element;

Element<Message> new_area_body(const NewAreaDialog& dialog, const looks::MapEditorLook& look) {
    auto body = element::column<Message>({dialog_text("Name the new area", kQuestionSize),
                                          name_input<area_list::NewAreaNameChanged>(
                                              "area name", dialog.name, "map-editor-new-area-name",
                                              area_list::CreateArea{}, look)})
                    .spacing(kBodySpacing);
    push_error(body, dialog.error, look);
    // The button goes by the same trimmed-name test as `create_area`: for "  " it has no message
    // and is disabled, for " Cave " it sends `CreateArea`. The name itself is not in the message,
    // as `create_area` reads it from the open dialog.
    body.push(footer_row(
        {cancel_button(look),
         dialog_button(look, "Create", "map-editor-dialog-create", ButtonKind::Primary,
                       has_name(dialog.name) ? std::optional<Message>(area_list::CreateArea{})
                                             : std::nullopt)}));
    return body;
}

} // namespace tarvex_ui::windows::map_editor::dialogs
