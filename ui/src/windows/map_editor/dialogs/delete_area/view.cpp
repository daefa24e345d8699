/*
 * Builds the question shown before a map is deleted, as a column of the question, a warning and a
 * footer with the two buttons. It reads only the dialog's stored name and room count and changes
 * nothing itself: pressing the delete button sends `ConfirmDeleteArea`, and the deletion is left
 * to whoever handles that message.
 */
#include "windows/map_editor/dialogs/delete_area/view.hpp"

#include "looks/map_editor_look.hpp"
#include "windows/map_editor/dialogs/parts.hpp"

#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {

namespace element = tarvex_toolkit::element;
using element::Element;

Element<Message> delete_area_body(const DeleteAreaDialog& dialog,
                                  const looks::MapEditorLook& look) {
    return element::column<Message>(
               {dialog_text("Delete \u201c" + dialog.area_name + "\u201d and its " +
                                std::to_string(dialog.room_count) + " rooms?",
                            kQuestionSize),
                danger_text("This cannot be undone.", kNoteSize, look),
                footer_row({cancel_button(look),
                            dialog_button(look, "Delete", "map-editor-dialog-delete",
                                          ButtonKind::Primary, area_list::ConfirmDeleteArea{})},
                           8)})
        .spacing(kBodySpacing);
}

} // namespace tarvex_ui::windows::map_editor::dialogs
