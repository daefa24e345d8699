/*
 * Draws the servers dialog: a title, one checkbox per server name and a Done button. The ticks are
 * read from the dialog's shown_on set and each toggle sends a ToggleServer message, so Done has
 * nothing to save and merely closes.
 */
#include "windows/map_editor/dialogs/server_scopes/view.hpp"

#include "looks/map_editor_look.hpp"
#include "windows/map_editor/dialogs/parts.hpp"

#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {

namespace element = tarvex_toolkit::element;
using element::Element;

Element<Message> server_scopes_body(const ServerScopesDialog& dialog,
                                    const looks::MapEditorLook& look) {
    constexpr double kSpacing = 6;
    constexpr double kBoxSize = 14;
    constexpr double kBoxSpacing = 8;
    auto body = element::column<Message>(
                    {dialog_text("Show \u201c" + dialog.name + "\u201d on:", kQuestionSize)})
                    .spacing(kSpacing);
    if (dialog.servers.empty()) {
        body.push(dialog_text("No server entries yet.", kNoteSize).color(look.muted));
    } else {
        // The loop follows the listed servers, not the ticked set. With servers A and B and
        // shown_on holding B and C, A is drawn unticked, B ticked, and C has no box.
        for (const std::string& server : dialog.servers) {
            // The toggle handler captures its own copy of the name, since it runs after this
            // loop's reference is gone.
            body.push(element::checkbox<Message>(server, dialog.shown_on.contains(server))
                          .id("map-editor-servers-" + server)
                          .text_size(kQuestionSize)
                          .box_size(kBoxSize)
                          .spacing(kBoxSpacing)
                          .style(look.styles.checkbox)
                          .on_toggle([server](bool checked) {
                              return Message(servers::ToggleServer{server, checked});
                          }));
        }
        body.push(
            dialog_text("Unchecked everywhere means \u201cshown on every server\u201d.", kHintSize)
                .color(look.muted));
    }
    body.push(element::row<Message>({element::horizontal_space(),
                                     element::button<Message>(dialog_text("Done", kQuestionSize))
                                         .id("map-editor-dialog-done")
                                         .style(look.styles.primary)
                                         .on_press(CloseDialog{})})
                  .align_y(element::Alignment::Center));
    return body;
}

} // namespace tarvex_ui::windows::map_editor::dialogs
