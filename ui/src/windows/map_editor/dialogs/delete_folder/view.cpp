/*
 * Builds the question before a folder is deleted, with a muted line that tells what happens to its
 * maps. Pressing the delete button sends `ConfirmDeleteAtlas`; nothing is changed here.
 */
#include "windows/map_editor/dialogs/delete_folder/view.hpp"

#include "looks/map_editor_look.hpp"
#include "windows/map_editor/dialogs/parts.hpp"

#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {

namespace element = tarvex_toolkit::element;
using element::Element;

Element<Message> delete_folder_body(const DeleteFolderDialog& dialog,
                                    const looks::MapEditorLook& look) {
    // The wording follows the count: 0 keeps this text, 1 takes the singular, and 3 gives "Its 3
    // maps will move to Loose maps."
    std::string consequence = "This folder is empty.";
    if (dialog.map_count == 1) {
        consequence = "Its 1 map will move to Loose maps.";
    } else if (dialog.map_count > 1) {
        consequence = "Its " + std::to_string(dialog.map_count) + " maps will move to Loose maps.";
    }
    return element::column<Message>(
               {dialog_text("Delete folder \u201c" + dialog.folder_name + "\u201d?", kQuestionSize),
                muted_text(std::move(consequence), kNoteSize, look),
                footer_row({cancel_button(look),
                            dialog_button(look, "Delete folder", "map-editor-dialog-delete",
                                          ButtonKind::Primary, area_list::ConfirmDeleteAtlas{})})})
        .spacing(kBodySpacing);
}

} // namespace tarvex_ui::windows::map_editor::dialogs
