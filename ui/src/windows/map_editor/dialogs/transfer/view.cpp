#include "windows/map_editor/dialogs/transfer/view.hpp"

#include "looks/map_editor_look.hpp"
#include "windows/map_editor/dialogs/parts.hpp"
#include "windows/map_editor/dialogs/sharing/update.hpp"
#include "windows/map_editor/dialogs/sharing/view.hpp"

#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {
namespace {

namespace element = tarvex_toolkit::element;
using element::Element;

Message transfer_pressed(TransferMessage message) { return Transfer{std::move(message)}; }

} // namespace

Element<Message> transfer_body(const TransferDialog& dialog, const looks::MapEditorLook& look) {
    const std::string quoted = "\u201c" + dialog.target.name + "\u201d";
    if (dialog.sent) {
        // The offer is out: what is left is to leave, which a backdrop press alone hides.
        return element::column<Message>(
                   {dialog_text("Offer sent. " + quoted +
                                    " transfers when they accept it from their Friends panel.",
                                kShareText),
                    footer_row({dialog_button(look, "Done", "map-editor-transfer-done",
                                              ButtonKind::Primary, CloseDialog{})})})
            .spacing(10);
    }
    auto body = element::column<Message>(
                    {dialog_text("Give " + quoted + " to a friend.", kShareText),
                     danger_text("Once they accept, they own it. You keep admin rights \u2014 but "
                                 "they can revoke them, and only they can transfer it again or "
                                 "appoint admins.",
                                 kShareNote, look)})
                    .spacing(8);
    if (dialog.target.kind == TransferTarget::Kind::Map) {
        body.push(muted_text("If it's in a folder, it leaves the folder when accepted.", kShareHint,
                             look));
    }
    body.push(muted_text("Transfer to", kShareHint, look));
    for (auto& piece : components::share_picker::friend_choices<Message>(
             picker_look(look), dialog.recipients,
             {.filter = "map-editor-transfer-filter",
             .friend_prefix = "map-editor-transfer-friend-"},
             "No friends yet \u2014 add a friend before transferring.",
             [](components::share_picker::PickerMessage picked) {
                 return transfer_pressed(transfer::Recipients{std::move(picked)});
             })) {
        body.push(std::move(piece));
    }
    if (dialog.error) body.push(danger_text(*dialog.error, kShareNote, look));
    const bool can_send = components::share_picker::chosen(dialog.recipients) && !dialog.sending;
    body.push(footer_row(
        {cancel_button(look),
         dialog_button(look, dialog.sending ? "Sending\u2026" : "Send offer",
                       "map-editor-transfer-send", ButtonKind::Primary,
                       can_send ? std::optional<Message>(transfer_pressed(transfer::SendOffer{}))
                                : std::nullopt)}));
    return body;
}

} // namespace tarvex_ui::windows::map_editor::dialogs
