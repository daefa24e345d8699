/*
 * Draws the folder share dialog from its state, top to bottom: a note, the recipients, the
 * permissions, the servers, the last results, the existing grants and the footer. Nothing is
 * changed here; each control carries a `FolderShareMessage` wrapped in `ShareAtlas`, which the
 * dialog's update handles. The friends and the grants load separately, so the drawing copes with
 * either one missing. The same ownership rule as in the update decides which permissions can be
 * ticked.
 */
#include "windows/map_editor/dialogs/folder_share/view.hpp"

#include "components/share_picker/update.hpp"
#include "looks/map_editor_look.hpp"
#include "windows/map_editor/dialogs/parts.hpp"
#include "windows/map_editor/dialogs/sharing/update.hpp"
#include "windows/map_editor/dialogs/sharing/view.hpp"

#include <functional>
#include <map>
#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {
namespace {

namespace element = tarvex_toolkit::element;
using element::Element;
using tarvex_cloud::shares::records::ShareGrant;

std::string id_text(const UserId& id) { return user_id_text(id); }

// Wraps a message of this dialog for the window, so the controls below need not name `ShareAtlas`
// themselves.
Message share_pressed(FolderShareMessage message) { return ShareAtlas{std::move(message)}; }

// One checkbox for each permission, built from a table that ties the label and the element id to
// the flag it sets and its present value.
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
        // Left empty for a flag that only the owner may give, so the checkbox gets no handler and
        // is drawn unticked even if the flag is set. For the owner all five have a handler.
        std::function<Message(bool)> toggled;
        if (dialog.is_owner || !owner_only(flag.flag)) {
            // The flag is captured by value, as the handler outlives both the loop and the table.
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

// One person with access: the name, what the grant allows, and a button that asks before revoking.
// The row shows the grantee's id when no nickname is known. The button's message and element id
// use the grant's own id, not the grantee's, because the grant is what gets revoked.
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

// Stands under the row of the grant in question. `revoking` is handed to the buttons so that they
// can reflect a revoke under way.
Element<Message> revoke_confirmation(bool revoking, const looks::MapEditorLook& look) {
    return under_row_block(
        {danger_text("Revokes their access to every map in this folder and anything they "
                     "re-shared. Copies they already made are theirs.",
                     kShareHint, look),
         revoke_buttons(revoking, share_pressed(folder_share::CancelRevoke{}),
                        share_pressed(folder_share::ConfirmRevoke{}), look)});
}

Element<Message> access_block(const FolderShareDialog& dialog, const looks::MapEditorLook& look) {
    // Returns early while there is no list to draw, still with the notice above the placeholder.
    // The `std::get` below relies on this: it throws if `grants` holds anything but the list.
    if (auto placeholder = access_placeholder(dialog.grants, look)) {
        return access_section(dialog.grants_notice, std::move(*placeholder), look);
    }
    // Looked up by user id for the rows. Until the friends are loaded the map is empty and the
    // rows show ids; a friend without a nickname is left out and is shown by id too.
    std::map<UserId, std::string> nicknames;
    if (const auto* friends = components::share_picker::loaded_friends(dialog.recipients)) {
        for (const FriendView& friend_view : *friends) {
            if (friend_view.nickname) nicknames.emplace(friend_view.user_id, *friend_view.nickname);
        }
    }
    auto rows = element::column<Message>().spacing(2);
    for (const ShareGrant& grant : std::get<std::vector<ShareGrant>>(dialog.grants)) {
        rows.push(grant_row(grant, nicknames, look));
        // An empty `revoke_confirm` equals no id, so without a question no row gets the block;
        // otherwise it follows the matching row directly.
        if (dialog.revoke_confirm == grant.id)
            rows.push(revoke_confirmation(dialog.revoking, look));
    }
    // No scroll of its own: nested in the dialog's, it was squeezed to a line at the window's
    // first size, hiding the revoke question's buttons.
    return access_section(dialog.grants_notice, rows.width(element::fill), look);
}

} // namespace

// Collects the sections in the order they appear. The servers and the results are added only when
// there are some, so neither leaves an empty block.
Element<Message> folder_share_body(const FolderShareDialog& dialog,
                                   const looks::MapEditorLook& look) {
    std::vector<Element<Message>> sections;
    sections.push_back(muted_text("Everyone you pick gets every map in this folder, including maps "
                                  "you add later.",
                                  kShareNote, look));
    sections.push_back(recipient_picker_section(
        dialog.recipients,
        [](components::share_picker::PickerMessage picked) {
            // The picker knows only its own messages; this wrap brings them back to this dialog's
            // recipients.
            return share_pressed(folder_share::Recipients{std::move(picked)});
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
    // The footer gets the number of picked recipients and whether a share is running, the same two
    // facts the update checks before it sends anything.
    return share_dialog_body(std::move(sections),
                             share_dialog_footer(dialog.sharing, dialog.recipients.selected.size(),
                                                 share_pressed(folder_share::Share{}), look),
                             look);
}

} // namespace tarvex_ui::windows::map_editor::dialogs
