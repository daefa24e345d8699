/*
 * Builds the body of the dialog that moves a map: the question, a choice for no folder, a choice
 * for each folder in the order the dialog holds them, and a footer with Cancel alone. Pressing a
 * choice sends `MoveArea` with its target at once, so there is no confirm button and no picked
 * choice to keep.
 */
#include "windows/map_editor/dialogs/move_to_folder/view.hpp"

#include "looks/map_editor_look.hpp"
#include "uuid/uuid.hpp"
#include "windows/map_editor/dialogs/parts.hpp"

#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {

namespace element = tarvex_toolkit::element;
using element::Element;

namespace {

// One folder a map may move into; the one it is in is marked and cannot be chosen.
Element<Message> folder_choice_button(std::string label, bool current, std::string id,
                                      Message press, const looks::MapEditorLook& look) {
    // The empty text stands in for the check mark, so the row has the same three parts in either
    // case.
    auto row =
        element::row<Message>(
            {dialog_text(std::move(label), kQuestionSize), element::horizontal_space(),
             current ? muted_text("\u2713", kQuestionSize, look) : dialog_text("", kQuestionSize)})
            .align_y(element::Alignment::Center)
            .width(element::fill);
    return element::button<Message>(std::move(row))
        .id(std::move(id))
        .width(element::fill)
        .style(current ? look.styles.selected : look.styles.list_row)
        .on_press_maybe(current ? std::nullopt : std::optional<Message>(std::move(press)));
}

} // namespace

Element<Message> move_body(const MoveToFolderDialog& dialog, const looks::MapEditorLook& look) {
    // No folder is `std::nullopt` in both `current_folder` and `MoveArea`, so "Loose maps" is the
    // marked choice exactly when `current_folder` is empty.
    auto body =
        element::column<Message>(
            {dialog_text("Move \u201c" + dialog.area_name + "\u201d to:", kQuestionSize),
             folder_choice_button("Loose maps", !dialog.current_folder, "map-editor-move-loose",
                                  area_list::MoveArea{std::nullopt, dialog.area_id}, look)})
            .spacing(6);
    // An empty `current_folder` equals no id, so a loose map marks none of these. Ids are built
    // from the folder's uuid, which keeps two folders of the same name apart.
    for (const auto& [id, name] : dialog.folders) {
        body.push(folder_choice_button(name, dialog.current_folder == id,
                                       "map-editor-move-" + tarvex_platform::uuid::format_uuid(id),
                                       area_list::MoveArea{id, dialog.area_id}, look));
    }
    body.push(footer_row({cancel_button(look)}, 0));
    return body;
}

} // namespace tarvex_ui::windows::map_editor::dialogs
