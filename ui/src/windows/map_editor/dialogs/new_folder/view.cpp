/*
 * Lays out the new-folder dialog: question, name input, the place to save in, the last error and
 * the footer. The place is a pair of radios when the cloud is available and a plain note
 * otherwise. The view keeps nothing itself: each edit or choice is sent as a message, and the next
 * body is built from the changed dialog.
 */
#include "windows/map_editor/dialogs/new_folder/view.hpp"

#include "looks/map_editor_look.hpp"
#include "windows/map_editor/dialogs/parts.hpp"

#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {

namespace element = tarvex_toolkit::element;
using element::Element;

Element<Message> new_folder_body(const NewFolderDialog& dialog, const looks::MapEditorLook& look) {
    auto body =
        element::column<Message>({dialog_text("Name the new folder", kQuestionSize),
                                  name_input<area_list::NewAtlasNameChanged>(
                                      "folder name", dialog.name, "map-editor-new-folder-name",
                                      area_list::CreateAtlas{}, look)})
            .spacing(kBodySpacing);
    if (dialog.cloud_available) {
        // Always holds a value, so one of the two radios is shown as chosen from the start: with
        // `save_local` false it is the cloud one.
        const std::optional<bool> chosen = dialog.save_local;
        // Each radio stands for a value of `save_local`, and a press sends that value in
        // `SetNewAtlasLocal`.
        const auto place = [&](std::string label, bool local, std::string id) {
            return element::radio<Message>(
                       std::move(label), local, chosen,
                       [](bool value) { return Message(area_list::SetNewAtlasLocal{value}); })
                .id(std::move(id))
                .size(14)
                .spacing(8)
                .text_size(kQuestionSize)
                .style(look.styles.radio);
        };
        body.push(element::column<Message>({muted_text("Save in", kHintSize, look),
                                            place("Cloud \u2014 synced across devices, shareable",
                                                  false, "map-editor-new-folder-cloud"),
                                            place("On this device \u2014 local only, never synced",
                                                  true, "map-editor-new-folder-local")})
                      .spacing(4));
    } else {
        // With a single possible place there is nothing to choose, so the note says where the
        // folder goes and what signing in would add.
        body.push(muted_text("Saved on this device. Sign in to create cloud folders that sync "
                             "across devices and can be shared.",
                             kHintSize, look));
    }
    push_error(body, dialog.error, look);
    // Create has a message only for a name that is more than white space, the same test
    // `create_atlas` makes for Enter.
    body.push(footer_row(
        {cancel_button(look),
         dialog_button(look, "Create", "map-editor-dialog-create", ButtonKind::Primary,
                       has_name(dialog.name) ? std::optional<Message>(area_list::CreateAtlas{})
                                             : std::nullopt)}));
    return body;
}

} // namespace tarvex_ui::windows::map_editor::dialogs
