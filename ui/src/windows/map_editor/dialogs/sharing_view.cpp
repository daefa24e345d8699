#include "windows/map_editor/dialogs/sharing_view.hpp"

#include "looks/map_editor_look.hpp"
#include "uuid/uuid.hpp"
#include "windows/map_editor/dialogs/parts.hpp"
#include "windows/map_editor/dialogs/share_sections.hpp"
#include "windows/map_editor/dialogs/sharing.hpp"

#include <functional>
#include <map>
#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {
namespace {

namespace element = tarvex_toolkit::element;
using element::Element;
using tarvex_cloud::shares::records::ShareGrant;

std::string id_text(const UserId& id) { return user_id_text(id); }

Message share_pressed(FolderShareMessage message) { return ShareAtlas{std::move(message)}; }
Message transfer_pressed(TransferMessage message) { return Transfer{std::move(message)}; }

Element<Message> permissions(const FolderShareDialog& dialog, const looks::MapEditorLook& look) {
    struct Flag {
        const char* label;
        ShareFlag flag;
        bool checked;
        const char* id;
    };
    const Flag flags[] = {
        {"Can edit (collaborative editing of YOUR maps in this folder)", ShareFlag::CanEdit,
         dialog.flags.can_edit, "map-editor-share-can-edit"},
        {"Can re-share (they may pass read access on, one level deep)", ShareFlag::CanReshare,
         dialog.flags.can_reshare, "map-editor-share-can-reshare"},
        {"Can copy (they keep and may redistribute their own fork forever)", ShareFlag::CanCopy,
         dialog.flags.can_copy, "map-editor-share-can-copy"},
        {"Include secrets \u2014 reveals hidden rooms/exits in EVERY map in this folder, now and "
         "any added later (forward-only)",
         ShareFlag::IncludeSecrets, dialog.flags.include_secrets,
         "map-editor-share-include-secrets"},
        {"Make admin \u2014 full control of this folder and its maps (everything but "
         "transferring ownership or appointing admins)",
         ShareFlag::MakeAdmin, dialog.flags.make_admin, "map-editor-share-make-admin"},
    };
    auto block = element::column<Message>({muted_text("They can", kShareHint, look)}).spacing(6);
    for (const Flag& flag : flags) {
        std::function<Message(bool)> toggled;
        if (dialog.is_owner || !owner_only(flag.flag)) {
            toggled = [kind = flag.flag](bool ticked) {
                return share_pressed(folder_share::SetFlag{kind, ticked});
            };
        }
        // Read before the call: its arguments may take `toggled` first.
        const bool shown = flag.checked && toggled != nullptr;
        block.push(share_checkbox(look, flag.label, shown, flag.id, std::move(toggled)));
    }
    return block;
}

Element<Message> grant_row(const ShareGrant& grant, const std::map<UserId, std::string>& nicknames,
                           const looks::MapEditorLook& look) {
    const auto nickname = nicknames.find(grant.grantee_id);
    return element::row<Message>(
               {dialog_text(nickname != nicknames.end() ? nickname->second
                                                        : id_text(grant.grantee_id),
                            kShareText),
                muted_text(grant_flags_text(grant), kShareHint, look), element::horizontal_space(),
                dialog_button(look, "Revoke", "map-editor-share-revoke-" + id_text(grant.id),
                              ButtonKind::Secondary, share_pressed(folder_share::Revoke{grant.id}),
                              kShareHint)})
        .spacing(8)
        .align_y(element::Alignment::Center);
}

Element<Message> revoke_confirmation(bool revoking, const looks::MapEditorLook& look) {
    return under_row_block(
        {danger_text("Revokes their access to every map in this folder and anything they "
                     "re-shared. Copies they already made are theirs.",
                     kShareHint, look),
         revoke_buttons(revoking, share_pressed(folder_share::CancelRevoke{}),
                        share_pressed(folder_share::ConfirmRevoke{}), look)});
}

Element<Message> access_block(const FolderShareDialog& dialog, const looks::MapEditorLook& look) {
    if (auto placeholder = access_placeholder(dialog.grants, look)) {
        return access_section(dialog.grants_notice, std::move(*placeholder), look);
    }
    std::map<UserId, std::string> nicknames;
    if (const auto* friends = std::get_if<std::vector<FriendView>>(&dialog.friends)) {
        for (const FriendView& friend_view : *friends) {
            if (friend_view.nickname) nicknames.emplace(friend_view.user_id, *friend_view.nickname);
        }
    }
    auto rows = element::column<Message>().spacing(2);
    for (const ShareGrant& grant : std::get<std::vector<ShareGrant>>(dialog.grants)) {
        rows.push(grant_row(grant, nicknames, look));
        if (dialog.revoke_confirm == grant.id)
            rows.push(revoke_confirmation(dialog.revoking, look));
    }
    // No scroll of its own: nested in the dialog's, it was squeezed to a line at the window's
    // first size, hiding the revoke question's buttons.
    return access_section(dialog.grants_notice, rows.width(element::fill), look);
}

} // namespace

std::string grant_flags_text(const ShareGrant& grant) {
    return rights_words({{grant.can_edit, "edit"},
                         {grant.can_reshare, "re-share"},
                         {grant.can_copy, "copy"},
                         {grant.include_secrets, "secrets"},
                         {grant.can_admin, "admin"}});
}

Element<Message> transfer_body(const TransferDialog& dialog, const looks::MapEditorLook& look) {
    const std::string quoted = "\u201c" + dialog.target.name + "\u201d";
    if (dialog.sent) {
        return element::column<Message>(
                   {dialog_text("Offer sent. " + quoted +
                                    " transfers when they accept it from their Friends panel.",
                                kShareText)})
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
    if (std::holds_alternative<Loading<FriendView>>(dialog.friends)) {
        body.push(muted_text("Loading friends\u2026", kShareNote, look));
    } else if (const auto* failed = std::get_if<LoadFailed>(&dialog.friends)) {
        body.push(danger_text(failed->text, kShareNote, look));
    } else if (const auto& friends = std::get<std::vector<FriendView>>(dialog.friends);
               friends.empty()) {
        body.push(muted_text("No friends yet \u2014 add a friend before transferring.", kShareNote,
                             look));
    } else {
        body.push(filter_input(
            dialog.filter, "filter\u2026", "map-editor-transfer-filter",
            [](std::string text) {
                return transfer_pressed(transfer::FilterChanged{std::move(text)});
            },
            look));
        auto choices = element::column<Message>().spacing(4);
        for (const FriendView& friend_view : friends) {
            if (!friend_matches_filter(friend_view, dialog.filter)) continue;
            const UserId user = friend_view.user_id;
            choices.push(
                element::button<Message>(dialog_text(friend_label(friend_view), kShareText))
                    .id("map-editor-transfer-friend-" + id_text(user))
                    .width(element::fill)
                    .style(dialog.selected == user ? look.styles.primary : look.styles.secondary)
                    .on_press(transfer_pressed(transfer::ChooseFriend{user})));
        }
        body.push(choices);
    }
    if (dialog.error) body.push(danger_text(*dialog.error, kShareNote, look));
    const bool can_send = dialog.selected && !dialog.sending;
    body.push(footer_row(
        {cancel_button(look),
         dialog_button(look, dialog.sending ? "Sending\u2026" : "Send offer",
                       "map-editor-transfer-send", ButtonKind::Primary,
                       can_send ? std::optional<Message>(transfer_pressed(transfer::SendOffer{}))
                                : std::nullopt)}));
    return body;
}

Element<Message> folder_share_body(const FolderShareDialog& dialog,
                                   const looks::MapEditorLook& look) {
    std::vector<Element<Message>> sections;
    sections.push_back(muted_text("Everyone you pick gets every map in this folder, including maps "
                                  "you add later.",
                                  kShareNote, look));
    sections.push_back(recipient_picker_section(
        dialog.friends, dialog.filter, dialog.selected,
        [](std::string text) {
            return share_pressed(folder_share::FilterChanged{std::move(text)});
        },
        [](UserId user, bool ticked) {
            return share_pressed(folder_share::ToggleRecipient{user, ticked});
        },
        look));
    sections.push_back(permissions(dialog, look));
    if (!dialog.servers.empty()) {
        sections.push_back(server_disclosure_section(
            dialog.servers,
            [](std::string host, bool ticked) {
                return share_pressed(folder_share::ToggleServer{std::move(host), ticked});
            },
            look));
    }
    if (!dialog.share_results.empty())
        sections.push_back(share_result_lines(dialog.share_results, look));
    sections.push_back(element::horizontal_rule(1).style(look.styles.rule));
    sections.push_back(access_block(dialog, look));
    return share_dialog_body(std::move(sections),
                             share_dialog_footer(dialog.sharing, dialog.selected.size(),
                                                 share_pressed(folder_share::Share{}), look),
                             look);
}

} // namespace tarvex_ui::windows::map_editor::dialogs
