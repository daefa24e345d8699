#include "windows/map_editor/dialogs/sharing_view.hpp"

#include "uuid/uuid.hpp"
#include "windows/map_editor/dialogs/parts.hpp"
#include "windows/map_editor/dialogs/sharing.hpp"
#include "windows/map_editor/look.hpp"

#include <map>
#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {
namespace {

namespace element = tarvex_toolkit::element;
using element::Element;
using tarvex_cloud::shares::records::ShareGrant;

constexpr double kShareText = 13;
constexpr double kShareNote = 12;
constexpr double kShareHint = 11;
constexpr double kSectionSpacing = 12;
constexpr double kRecipientListHeight = 140;
constexpr double kGrantListHeight = 200;
constexpr double kShareBodyHeight = 540;

std::string id_text(const UserId& id) { return tarvex_platform::uuid::format_uuid(id); }

Message share_pressed(FolderShareMessage message) { return ShareAtlas{std::move(message)}; }
Message transfer_pressed(TransferMessage message) { return Transfer{std::move(message)}; }

Element<Message> checkbox(std::string label, bool checked, std::string id, auto on_toggle) {
    return element::checkbox<Message>(std::move(label), checked)
        .id(std::move(id))
        .text_size(kShareText)
        .box_size(14)
        .spacing(8)
        .style(map_editor_look().styles.checkbox)
        .on_toggle(std::move(on_toggle));
}

Element<Message> scrolled(Element<Message> content, double max_height) {
    return element::container<Message>(element::scrollable<Message>(std::move(content))
                                           .style(map_editor_look().styles.scrollable))
        .max_height(max_height);
}

Element<Message> filter_input(const std::string& filter, std::string placeholder, std::string id,
                              auto on_input) {
    return element::text_input<Message>(std::move(placeholder), filter)
        .id(std::move(id))
        .size(kShareText)
        .style(map_editor_look().styles.text_input)
        .on_input(std::move(on_input));
}

// The friends to share with, by filter, each with its box.
Element<Message> recipient_picker(const FolderShareDialog& dialog) {
    auto list = element::column<Message>().spacing(2);
    if (std::holds_alternative<Loading<FriendView>>(dialog.friends)) {
        list.push(muted_text("Loading friends\u2026", kShareNote));
    } else if (const auto* failed = std::get_if<LoadFailed>(&dialog.friends)) {
        list.push(danger_text(failed->text, kShareNote));
    } else {
        const auto& friends = std::get<std::vector<FriendView>>(dialog.friends);
        bool any = false;
        for (const FriendView& friend_view : friends) {
            if (!friend_matches_filter(friend_view, dialog.filter)) continue;
            any = true;
            const UserId user = friend_view.user_id;
            list.push(
                checkbox(friend_label(friend_view), dialog.selected.contains(user),
                         "map-editor-share-recipient-" + id_text(user), [user](bool ticked) {
                             return share_pressed(folder_share::ToggleRecipient{user, ticked});
                         }));
        }
        if (friends.empty()) {
            list.push(muted_text("No friends yet \u2014 add friends from the social panel first.",
                                 kShareNote));
        } else if (!any) {
            list.push(muted_text("No friends match the filter.", kShareNote));
        }
    }
    return element::column<Message>(
               {muted_text("Recipients", kShareHint),
                filter_input(dialog.filter, "filter by handle", "map-editor-share-filter",
                             [](std::string text) {
                                 return share_pressed(folder_share::FilterChanged{std::move(text)});
                             }),
                scrolled(list.width(element::fill), kRecipientListHeight)})
        .spacing(4);
}

Element<Message> permissions(const FolderShareDialog& dialog) {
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
    auto block = element::column<Message>({muted_text("They can", kShareHint)}).spacing(6);
    for (const Flag& flag : flags) {
        block.push(checkbox(flag.label, flag.checked, flag.id, [kind = flag.flag](bool ticked) {
            return share_pressed(folder_share::SetFlag{kind, ticked});
        }));
    }
    return block;
}

Element<Message> server_disclosures(const std::vector<ServerDisclosure>& servers) {
    auto section = element::column<Message>(
                       {muted_text("Disclose servers", kShareHint),
                        muted_text("Recipients see these server names so their client can place "
                                   "the maps on the matching game automatically. Uncheck any "
                                   "you'd rather not reveal (a localhost or staging host, say).",
                                   kShareHint)})
                       .spacing(4);
    for (const ServerDisclosure& server : servers) {
        section.push(checkbox(server.name, server.disclosed,
                              "map-editor-share-server-" + server.name,
                              [host = server.name](bool ticked) {
                                  return share_pressed(folder_share::ToggleServer{host, ticked});
                              }));
    }
    return section;
}

Element<Message> result_lines(const std::vector<ShareResult>& results) {
    auto lines = element::column<Message>().spacing(2);
    for (const ShareResult& result : results) {
        if (!result.error) {
            lines.push(success_text("Shared with " + result.label + ".", kShareNote));
        } else if (result.error->is<tarvex_cloud::cloud_api::CloudError::NotFoundOrNoAccess>()) {
            lines.push(danger_text("Couldn't share with " + result.label +
                                       " \u2014 are you still friends?",
                                   kShareNote));
        } else {
            lines.push(danger_text("Couldn't share with " + result.label + " \u2014 " +
                                       tarvex_cloud::cloud_api::cloud_error_text(*result.error),
                                   kShareNote));
        }
    }
    return lines;
}

Element<Message> grant_row(const ShareGrant& grant,
                           const std::map<UserId, std::string>& nicknames) {
    const auto nickname = nicknames.find(grant.grantee_id);
    return element::row<Message>(
               {dialog_text(nickname != nicknames.end() ? nickname->second
                                                        : id_text(grant.grantee_id),
                            kShareText),
                muted_text(grant_flags_text(grant), kShareHint), element::horizontal_space(),
                dialog_button("Revoke", "map-editor-share-revoke-" + id_text(grant.id),
                              ButtonKind::Secondary, share_pressed(folder_share::Revoke{grant.id}),
                              kShareHint)})
        .spacing(8)
        .align_y(element::Alignment::Center);
}

Element<Message> revoke_confirmation(bool revoking) {
    return element::container<Message>(
               element::column<Message>(
                   {danger_text("Revokes their access to every map in this folder and anything "
                                "they re-shared. Copies they already made are theirs.",
                                kShareHint),
                    footer_row(
                        {dialog_button("Cancel", "map-editor-share-revoke-cancel",
                                       ButtonKind::Secondary,
                                       share_pressed(folder_share::CancelRevoke{}), kShareHint),
                         dialog_button(revoking ? "Revoking\u2026" : "Revoke",
                                       "map-editor-share-revoke-confirm", ButtonKind::Primary,
                                       revoking ? std::nullopt
                                                : std::optional<Message>(
                                                      share_pressed(folder_share::ConfirmRevoke{})),
                                       kShareHint)},
                        8)})
                   .spacing(6)
                   .padding(element::Padding::axes(4, 0)))
        .padding(element::Padding::axes(0, 16));
}

Element<Message> access_block(const FolderShareDialog& dialog) {
    auto block = element::column<Message>({dialog_text("Who has access", kShareText)}).spacing(6);
    if (dialog.grants_notice) block.push(danger_text(*dialog.grants_notice, kShareNote));
    if (std::holds_alternative<Loading<ShareGrant>>(dialog.grants)) {
        block.push(muted_text("Loading\u2026", kShareNote));
        return block;
    }
    if (const auto* failed = std::get_if<LoadFailed>(&dialog.grants)) {
        block.push(danger_text(failed->text, kShareNote));
        return block;
    }
    const auto& grants = std::get<std::vector<ShareGrant>>(dialog.grants);
    if (grants.empty()) {
        block.push(muted_text("Not shared with anyone yet.", kShareNote));
        return block;
    }
    std::map<UserId, std::string> nicknames;
    if (const auto* friends = std::get_if<std::vector<FriendView>>(&dialog.friends)) {
        for (const FriendView& friend_view : *friends) {
            if (friend_view.nickname) nicknames.emplace(friend_view.user_id, *friend_view.nickname);
        }
    }
    auto rows = element::column<Message>().spacing(2);
    for (const ShareGrant& grant : grants) {
        rows.push(grant_row(grant, nicknames));
        if (dialog.revoke_confirm == grant.id) rows.push(revoke_confirmation(dialog.revoking));
    }
    block.push(scrolled(rows.width(element::fill), kGrantListHeight));
    return block;
}

} // namespace

std::string grant_flags_text(const ShareGrant& grant) {
    std::string text;
    const auto add = [&](bool allowed, const char* word) {
        if (!allowed) return;
        if (!text.empty()) text += " \u00b7 ";
        text += word;
    };
    add(grant.can_edit, "edit");
    add(grant.can_reshare, "re-share");
    add(grant.can_copy, "copy");
    return text.empty() ? "view" : text;
}

Element<Message> transfer_body(const TransferDialog& dialog) {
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
                                 kShareNote)})
                    .spacing(8);
    if (dialog.target.kind == TransferTarget::Kind::Map) {
        body.push(
            muted_text("If it's in a folder, it leaves the folder when accepted.", kShareHint));
    }
    body.push(muted_text("Transfer to", kShareHint));
    if (std::holds_alternative<Loading<FriendView>>(dialog.friends)) {
        body.push(muted_text("Loading friends\u2026", kShareNote));
    } else if (const auto* failed = std::get_if<LoadFailed>(&dialog.friends)) {
        body.push(danger_text(failed->text, kShareNote));
    } else if (const auto& friends = std::get<std::vector<FriendView>>(dialog.friends);
               friends.empty()) {
        body.push(
            muted_text("No friends yet \u2014 add a friend before transferring.", kShareNote));
    } else {
        body.push(filter_input(
            dialog.filter, "filter\u2026", "map-editor-transfer-filter", [](std::string text) {
                return transfer_pressed(transfer::FilterChanged{std::move(text)});
            }));
        auto choices = element::column<Message>().spacing(4);
        for (const FriendView& friend_view : friends) {
            if (!friend_matches_filter(friend_view, dialog.filter)) continue;
            const UserId user = friend_view.user_id;
            choices.push(
                element::button<Message>(dialog_text(friend_label(friend_view), kShareText))
                    .id("map-editor-transfer-friend-" + id_text(user))
                    .width(element::fill)
                    .style(dialog.selected == user ? map_editor_look().styles.primary
                                                   : map_editor_look().styles.secondary)
                    .on_press(transfer_pressed(transfer::ChooseFriend{user})));
        }
        body.push(choices);
    }
    if (dialog.error) body.push(danger_text(*dialog.error, kShareNote));
    const bool can_send = dialog.selected && !dialog.sending;
    body.push(footer_row(
        {cancel_button(),
         dialog_button(dialog.sending ? "Sending\u2026" : "Send offer", "map-editor-transfer-send",
                       ButtonKind::Primary,
                       can_send ? std::optional<Message>(transfer_pressed(transfer::SendOffer{}))
                                : std::nullopt)}));
    return body;
}

Element<Message> folder_share_body(const FolderShareDialog& dialog) {
    auto content = element::column<Message>(
                       {muted_text("Everyone you pick gets every map in this folder, including "
                                   "maps you add later.",
                                   kShareNote),
                        recipient_picker(dialog), permissions(dialog)})
                       .spacing(kSectionSpacing);
    if (!dialog.servers.empty()) content.push(server_disclosures(dialog.servers));
    if (!dialog.share_results.empty()) content.push(result_lines(dialog.share_results));
    content.push(element::horizontal_rule(1).style(map_editor_look().styles.rule));
    content.push(access_block(dialog));
    const bool can_share = !dialog.sharing && !dialog.selected.empty();
    auto footer = footer_row(
        {dialog_button("Close", "map-editor-share-close", ButtonKind::Secondary, CloseDialog{}),
         dialog_button(dialog.sharing ? "Sharing\u2026" : "Share", "map-editor-share-share",
                       ButtonKind::Primary,
                       can_share ? std::optional<Message>(share_pressed(folder_share::Share{}))
                                 : std::nullopt)});
    return element::column<Message>(
               {scrolled(content.width(element::fill), kShareBodyHeight), std::move(footer)})
        .spacing(kSectionSpacing);
}

} // namespace tarvex_ui::windows::map_editor::dialogs
