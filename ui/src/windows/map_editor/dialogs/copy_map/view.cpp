/*
 * Builds the copy dialog's body from `CopyMapDialog` alone, top to bottom: explanation, name
 * field, outcome of the last attempt, the whole-atlas offer and the footer. It changes nothing
 * itself; typing and buttons send messages that the update code answers, and the next body shows
 * the result.
 */
#include "windows/map_editor/dialogs/copy_map/view.hpp"

#include "looks/map_editor_look.hpp"
#include "windows/map_editor/dialogs/parts.hpp"

#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {

namespace element = tarvex_toolkit::element;
using element::Element;

Element<Message> copy_body(const CopyMapDialog& dialog, const looks::MapEditorLook& look) {
    auto body =
        element::column<Message>(
            {dialog_text(dialog.duplicate
                             ? "Makes a second copy of \u201c" + dialog.source_name +
                                   "\u201d that you own \u2014 useful for sharing a version "
                                   "with some secrets unmarked."
                             : "Creates your own editable copy of \u201c" + dialog.source_name +
                                   "\u201d exactly as you currently see it. Anything not shared "
                                   "with you is not copied.",
                         kNoteSize),
             name_input<CopyNameChanged>("name for your copy", dialog.name, "map-editor-copy-name",
                                         CopySubmit{}, look)})
            .spacing(kBodySpacing);
    if (dialog.duplicate) {
        body.push(muted_text("The duplicate starts inactive \u2014 it won't be used to find your "
                             "location, so it won't compete with this map. Activate it any time "
                             "from the area list.",
                             kHintSize, look));
    }
    push_error(body, dialog.error, look);
    // Only a whole-atlas copy sets the notice; a single map's success closes the dialog instead.
    if (dialog.notice) body.push(success_text(*dialog.notice, kNoteSize, look));
    // Offered only for a shared map that lies in an atlas. The typed name plays no part in this
    // copy, so the button depends on `busy` alone and works with an empty name field.
    if (!dialog.duplicate && dialog.atlas) {
        body.push(
            element::column<Message>(
                {element::horizontal_rule(1).style(look.styles.rule),
                 muted_text("This map belongs to an atlas you can see. You can fork the "
                            "whole atlas instead \u2014 every member you're allowed to "
                            "copy comes along, with links between them re-pointed at your "
                            "copies.",
                            kHintSize, look),
                 dialog_button(
                     look, "Copy whole atlas\u2026", "map-editor-copy-atlas", ButtonKind::Secondary,
                     dialog.busy ? std::nullopt : std::optional<Message>(CopyWholeAtlas{}),
                     kNoteSize)})
                .spacing(6));
    }
    // Copy carries its message only when no copy runs and the name passes `has_name`. While busy
    // both copy buttons lose their message and this one reads "Copying…", but Cancel stays as it
    // is.
    const bool can_copy = !dialog.busy && has_name(dialog.name);
    body.push(footer_row(
        {cancel_button(look),
         dialog_button(look, dialog.busy ? "Copying\u2026" : "Copy", "map-editor-dialog-copy",
                       ButtonKind::Primary,
                       can_copy ? std::optional<Message>(CopySubmit{}) : std::nullopt)}));
    return body;
}

} // namespace tarvex_ui::windows::map_editor::dialogs
