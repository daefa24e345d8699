/*
 * Builds the share dialog's elements from an `AreaShareDialog` it only reads; a press or tick
 * becomes an `AreaShareMessage`, and the change shows when the dialog is drawn again.
 * `area_share_body` stacks the sections from scope and recipients down to the existing grants,
 * leaving out those that have nothing to show. In the grant list, the flag editor and the revoke
 * confirmation appear directly under the row they belong to. Controls that may not be used now are
 * built without a message or callback, in step with the checks in `share_step`.
 */
#include "windows/map_editor/dialogs/area_share/view.hpp"

#include "looks/map_editor_look.hpp"
#include "variant/overloaded.hpp"
#include "windows/map_editor/dialogs/parts.hpp"
#include "windows/map_editor/dialogs/sharing/view.hpp"

#include <algorithm>
#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {
namespace {

namespace element = tarvex_toolkit::element;
using element::Element;
using tarvex_cloud::shares::records::GrantTreeNode;
using tarvex_cloud::shares::records::ShareGrant;

constexpr double kGrantTreeHeight = 220;
constexpr double kIndentPerDepth = 16;
// Depths beyond this share one indent of 12 * 16 = 192, so a long chain of re-shares can't push
// its rows out of the list.
constexpr std::int32_t kDeepestIndent = 12;

Message area_pressed(AreaShareMessage message) { return AreaShare{std::move(message)}; }

// Offers the two scopes as radio buttons over one bool: false for the area alone, true for its
// atlas. The second choice appears only when the dialog has an `atlas_id`.
Element<Message> scope_section(const AreaShareDialog& dialog, const looks::MapEditorLook& look) {
    // The radio takes an optional choice; this one always holds a value, so one of the two scopes
    // is always the chosen one.
    const std::optional<bool> chosen = dialog.atlas_wide;
    const auto choice = [&](std::string label, bool atlas_wide, std::string id) {
        return element::radio<Message>(
                   std::move(label), atlas_wide, chosen,
                   [](bool value) { return area_pressed(area_share::SetAtlasWide{value}); })
            .id(std::move(id))
            .size(14)
            .spacing(8)
            .text_size(kShareText)
            .style(look.styles.radio);
    };
    auto choices =
        element::column<Message>({choice("This area only", false, "map-editor-share-scope-area")})
            .spacing(4);
    if (dialog.atlas_id) {
        choices.push(
            choice("Its atlas (covers areas added later)", true, "map-editor-share-scope-atlas"));
    }
    return element::column<Message>({muted_text("Scope", kShareHint, look), choices}).spacing(4);
}

// Binds the flag now and takes the tick later, so one function serves every checkbox of the new
// share.
std::function<Message(bool)> set_flag(ShareFlag flag) {
    return [flag](bool ticked) { return area_pressed(area_share::SetFlag{flag, ticked}); };
}

// The ticks that new grants will carry. Edit, re-share and copy are open to everyone who can open
// the dialog; secrets and admin depend on ownership, and secrets also on the scope.
Element<Message> area_permissions(const AreaShareDialog& dialog, const looks::MapEditorLook& look) {
    auto block =
        element::column<Message>(
            {muted_text("They can", kShareHint, look),
             share_checkbox(look, "Can edit (collaborative editing of YOUR canonical map)",
                            dialog.flags.can_edit, "map-editor-share-can-edit",
                            set_flag(ShareFlag::CanEdit)),
             share_checkbox(look, "Can re-share (they may pass read access on, one level deep)",
                            dialog.flags.can_reshare, "map-editor-share-can-reshare",
                            set_flag(ShareFlag::CanReshare)),
             share_checkbox(look,
                            "Can copy (they keep and may redistribute their own fork forever, "
                            "regardless of re-share)",
                            dialog.flags.can_copy, "map-editor-share-can-copy",
                            set_flag(ShareFlag::CanCopy))})
            .spacing(6);
    // The same condition under which `SetFlag` accepts the secrets flag. If the two drift apart,
    // the checkbox could offer a tick that the update ignores.
    const bool secrets_allowed = dialog.is_owner && !dialog.atlas_wide;
    block.push(share_checkbox(look, "Include secrets (area shares only)",
                              secrets_allowed && dialog.flags.include_secrets,
                              "map-editor-share-include-secrets",
                              secrets_allowed ? set_flag(ShareFlag::IncludeSecrets) : nullptr));
    if (!secrets_allowed) {
        // There are two reasons for the locked box. An owner can get here only through the atlas
        // scope, so the text points to sharing the area directly; anyone else is told that it
        // takes the owner.
        block.push(muted_text(dialog.is_owner
                                  ? "Secrets never ride along on atlas-wide shares \u2014 share "
                                    "the area directly to include them."
                                  : "Only the map's owner can share its secrets.",
                              kShareHint, look));
    }
    // Left out entirely for others, unlike the secrets box, which stays visible with its
    // explanation.
    if (dialog.is_owner) {
        block.push(share_checkbox(look,
                                  "Make admin \u2014 rename, delete, move, manage shares & reveal "
                                  "secrets (everything but transferring ownership or appointing "
                                  "admins)",
                                  dialog.flags.make_admin, "map-editor-share-make-admin",
                                  set_flag(ShareFlag::MakeAdmin)));
    }
    return block;
}

// Shown once the counts have loaded, so three zeros mean that nothing is marked secret, not that
// the answer is still to come.
Element<Message> secrets_summary(const SecretCounts& counts, const looks::MapEditorLook& look) {
    if (counts.rooms == 0 && counts.exits == 0 && counts.other == 0) {
        return muted_text("Nothing in this area is marked secret \u2014 everything will be shared.",
                          kShareNote, look);
    }
    // With 2 rooms, 1 exit and 3 others the line starts "2 secret rooms, 1 secret exits, 3 secret
    // notes/labels/shapes"; the wording doesn't change for a count of one.
    return element::column<Message>(
               {danger_text(std::to_string(counts.rooms) + " secret rooms, " +
                                std::to_string(counts.exits) + " secret exits, " +
                                std::to_string(counts.other) +
                                " secret notes/labels/shapes will NOT be shared.",
                            kShareNote, look),
                dialog_button(look, "Review secrets", "map-editor-share-review-secrets",
                              ButtonKind::Secondary, area_pressed(area_share::ReviewSecrets{}),
                              kShareNote)})
        .spacing(6);
}

// Lists what the audience would see. The counts are shown even when zero, whereas the part about
// linked areas appears only when there are links.
Element<Message> preview_card(const AreaPreview& preview, const looks::MapEditorLook& look) {
    auto card = element::column<Message>(
                    {dialog_text("Previewing as " + preview.audience, kShareNote),
                     dialog_text("Appears as: \u201c" + preview.area_name + "\u201d", kShareText),
                     count_row("Rooms visible", preview.rooms, look),
                     count_row("Exits visible", preview.exits, look),
                     count_row("Labels visible", preview.labels, look),
                     count_row("Shapes visible", preview.shapes, look),
                     count_row("Properties visible", preview.properties, look)})
                    .spacing(3);
    // Hidden links alone are enough for the heading. One visible area and two hidden ones give two
    // lines under it: the area's name, then a single line for both hidden links.
    if (!preview.linked_areas.empty() || preview.unresolved_links > 0) {
        card.push(muted_text("Linked areas, as they see them:", kShareNote, look));
        for (const std::string& linked : preview.linked_areas) {
            card.push(dialog_text("\u2192 " + linked, kShareNote));
        }
        if (preview.unresolved_links > 0) {
            card.push(muted_text("\u2192 " + std::to_string(preview.unresolved_links) +
                                     " link(s) resolve to \u201cUnknown map\u201d",
                                 kShareNote, look));
        }
    }
    return element::container<Message>(card).padding(8);
}

Element<Message> preview_outcome(const PreviewState& preview, const looks::MapEditorLook& look) {
    using tarvex_platform::variant::Overloaded;
    // All branches must return the same type for `std::visit`, so those ending in a text helper
    // name `Element<Message>` outright. A state added to `PreviewState` needs a branch here to
    // compile.
    return std::visit(Overloaded{
                          [&](const PreviewGenerating&) -> Element<Message> {
                              return muted_text("Generating preview\u2026", kShareNote, look);
                          },
                          [&](const PreviewNotice& notice) -> Element<Message> {
                              return muted_text(notice.text, kShareNote, look);
                          },
                          [&](const LoadFailed& failed) -> Element<Message> {
                              return danger_text(failed.text, kShareNote, look);
                          },
                          [&](const AreaPreview& ready) { return preview_card(ready, look); },
                      },
                      preview);
}

// Who the user may manage: the grants they gave, or every grant of their own map.
bool manages(const AreaShareDialog& dialog, const ShareGrant& grant) {
    // Without a known `self_id` nobody counts as the grantor, and only the owner gets the buttons.
    return dialog.is_owner || (dialog.self_id && *dialog.self_id == grant.grantor_id);
}

// Draws one grant as a wide button with its management buttons beside it. Pressing the wide part
// selects the grant for the preview or unselects it.
Element<Message> grant_line(const GrantTreeNode& row, const AreaShareDialog& dialog,
                            const std::map<UserId, std::string>& nicknames,
                            const looks::MapEditorLook& look) {
    const ShareGrant& grant = row.grant;
    const std::string id = user_id_text(grant.id);
    // Depth 2 gives 32 and depth 20 is cut to 12, giving 192. A negative depth counts as 0, so the
    // width is never negative.
    const double indent = kIndentPerDepth * std::clamp(row.depth, 0, kDeepestIndent);
    auto content =
        element::row<Message>(
            {dialog_text(row.grantee_nickname.value_or(user_id_text(grant.grantee_id)), kShareText),
             muted_text(grant_rights_text(grant), kShareHint, look), element::horizontal_space(),
             muted_text(grant_origin_text(grant, dialog, nicknames), kShareHint, look)})
            .spacing(8)
            .align_y(element::Alignment::Center);
    // "Edit flags" and "Revoke" are pushed onto this outer row instead of into the wide button, so
    // each has its own press. The grant's id is part of the element ids, which keeps rows apart
    // even when one friend holds several grants.
    auto line = element::row<Message>(
                    {element::space(element::Length::fixed(indent), element::shrink),
                     element::button<Message>(content)
                         .id("map-editor-share-grant-" + id)
                         .width(element::fill)
                         .style(dialog.preview_grant == grant.id ? look.styles.selected
                                                                 : look.styles.list_row)
                         .on_press(area_pressed(area_share::SelectPreviewGrant{grant.id}))})
                    .spacing(4)
                    .align_y(element::Alignment::Center)
                    .id("map-editor-share-line-" + id);
    // Other rows can still be selected, but carry no way to change or revoke the grant.
    if (manages(dialog, grant)) {
        line.push(dialog_button(look, "Edit flags", "map-editor-share-edit-" + id,
                                ButtonKind::Secondary,
                                area_pressed(area_share::EditFlags{grant.id}), kShareHint));
        line.push(dialog_button(look, "Revoke", "map-editor-share-revoke-" + id,
                                ButtonKind::Secondary, area_pressed(area_share::Revoke{grant.id}),
                                kShareHint));
    }
    return line;
}

// Edits the flags of one existing grant. Ticks change only the copy in `edit`; the grant stays as
// it is until the save has gone through.
Element<Message> rights_editor(const GrantFlagsEdit& edit, const looks::MapEditorLook& look) {
    struct Box {
        const char* label;
        bool checked;
        bool enabled;
        ShareFlag flag;
    };
    // Edit, re-share and copy are open to whoever manages the grant. The last two follow the
    // permissions worked out in `open_flags_editor`, and `SetEditFlag` tests the same two fields.
    const Box boxes[] = {
        {"edit", edit.flags.can_edit, true, ShareFlag::CanEdit},
        {"re-share", edit.flags.can_reshare, true, ShareFlag::CanReshare},
        {"copy", edit.flags.can_copy, true, ShareFlag::CanCopy},
        {"secrets", edit.flags.include_secrets, edit.secrets_editable, ShareFlag::IncludeSecrets},
        {"admin", edit.flags.make_admin, edit.admin_editable, ShareFlag::MakeAdmin},
    };
    auto row = element::row<Message>().spacing(8).align_y(element::Alignment::Center);
    for (const Box& box : boxes) {
        // Stays empty for a locked flag: the box still shows the current value but can send
        // nothing.
        std::function<Message(bool)> toggle;
        if (box.enabled) {
            // The flag is copied into the closure because `boxes` is gone by the time the user
            // clicks.
            toggle = [flag = box.flag](bool ticked) {
                return area_pressed(area_share::SetEditFlag{flag, ticked});
            };
        }
        row.push(share_checkbox(look, box.label, box.checked,
                                std::string("map-editor-share-edit-flag-") + box.label,
                                std::move(toggle), kShareNote));
    }
    std::vector<Element<Message>> children{row};
    // Warns only about the step from on to off: the grant had re-share when the editor opened and
    // the tick is now removed. Ticking it again takes the warning away.
    if (edit.grant.can_reshare && !edit.flags.can_reshare) {
        children.push_back(muted_text("Removing re-share also revokes everything they re-shared.",
                                      kShareHint, look));
    }
    if (edit.error) children.push_back(danger_text(*edit.error, kShareHint, look));
    children.push_back(footer_row(
        {dialog_button(look, "Cancel", "map-editor-share-edit-cancel", ButtonKind::Secondary,
                       area_pressed(area_share::CancelEdit{}), kShareHint),
         dialog_button(look, edit.saving ? "Saving\u2026" : "Save", "map-editor-share-edit-save",
                       ButtonKind::Primary,
                       edit.saving ? std::nullopt
                                   : std::optional<Message>(area_pressed(area_share::SaveEdit{})),
                       kShareHint)},
        8));
    return under_row_block(std::move(children));
}

// Asks before a revocation. What is lost depends on the grant, so one that reaches a whole atlas
// gets a second warning.
Element<Message> grant_revoke_confirmation(const ShareGrant& grant, bool revoking,
                                           const looks::MapEditorLook& look) {
    std::vector<Element<Message>> children{
        danger_text("Revokes their access and anything they re-shared. Copies they already made "
                    "are theirs.",
                    kShareHint, look)};
    if (grant.atlas_id) {
        children.push_back(danger_text("This is an atlas-wide grant \u2014 revoking ends their "
                                       "access to every area in the atlas.",
                                       kShareHint, look));
    }
    // `revoking` is passed on so that the buttons can reflect a request already sent;
    // `ConfirmRevoke` ignores further presses by itself.
    children.push_back(revoke_buttons(revoking, area_pressed(area_share::CancelRevoke{}),
                                      area_pressed(area_share::ConfirmRevoke{}), look));
    return under_row_block(std::move(children));
}

} // namespace

// The suffix tells an atlas-wide grant from one for this area alone, as both can appear in the
// same list.
std::string grant_rights_text(const ShareGrant& grant) {
    std::string text = grant_flags_text(grant);
    if (grant.atlas_id) text += " (atlas)";
    return text;
}

// Says where a grant came from, trying the most specific answer first: the user's own grants, then
// the grant it was re-shared from, then the owner.
std::string grant_origin_text(const ShareGrant& grant, const AreaShareDialog& dialog,
                              const std::map<UserId, std::string>& nicknames) {
    if (dialog.self_id && *dialog.self_id == grant.grantor_id) return "shared by you";
    // `nicknames` is keyed by grant id and holds the grantee's name. If grant 7 went to "Rook" and
    // grant 9 has 7 as its parent, grant 9 reads "via Rook". A parent that isn't listed or has no
    // nickname falls through to the owner's wording.
    if (grant.parent_grant_id) {
        if (const auto parent = nicknames.find(*grant.parent_grant_id); parent != nicknames.end()) {
            return "via " + parent->second;
        }
    }
    // With no `self_id` the first test can't match, so an owner's direct grants get their wording
    // here.
    if (dialog.is_owner) return "shared by you";
    if (dialog.owner_nickname) return "shared by " + *dialog.owner_nickname;
    return "shared by the owner";
}

// Returns separate pieces so that the body can place each as a section of its own. For anyone but
// the owner the list is empty, which leaves no gap in the dialog.
std::vector<Element<Message>> recipient_preview_view(const AreaShareDialog& dialog,
                                                     const looks::MapEditorLook& look) {
    std::vector<Element<Message>> pieces;
    if (!dialog.is_owner) return pieces;
    // `preview` is unset until the first request, so it has to be tested before its state is read.
    const bool generating =
        dialog.preview && std::holds_alternative<PreviewGenerating>(*dialog.preview);
    pieces.push_back(
        element::row<Message>(
            {dialog_button(look, "Preview as recipient", "map-editor-share-preview",
                           ButtonKind::Secondary,
                           generating ? std::nullopt
                                      : std::optional<Message>(area_pressed(area_share::Preview{})),
                           kShareNote),
             muted_text(dialog.preview_grant
                            ? "previews the selected grant below"
                            : "previews the worst case (select a grant below to preview it)",
                        kShareHint, look)})
            .spacing(8)
            .align_y(element::Alignment::Center));
    // Outside the generating state, the last outcome stays below the button, even after another
    // grant has been selected.
    if (dialog.preview) pieces.push_back(preview_outcome(*dialog.preview, look));
    return pieces;
}

Element<Message> shared_with_list_view(const AreaShareDialog& dialog,
                                       const looks::MapEditorLook& look) {
    // `std::get` below throws unless the rows are there, so the placeholder has to cover every
    // other state. The notice is passed along on both paths, so a message about the grants isn't
    // lost when there is no list.
    if (auto placeholder = access_placeholder(dialog.grants, look)) {
        return access_section(dialog.grants_notice, std::move(*placeholder), look);
    }
    const auto& grants = std::get<std::vector<GrantTreeNode>>(dialog.grants);
    // Filled in a pass of its own before any row is drawn, so a row finds its parent's name
    // wherever the parent stands in the list.
    std::map<UserId, std::string> nicknames;
    for (const GrantTreeNode& row : grants) {
        if (row.grantee_nickname) nicknames.emplace(row.grant.id, *row.grantee_nickname);
    }
    auto rows = element::column<Message>().spacing(2);
    for (const GrantTreeNode& row : grants) {
        rows.push(grant_line(row, dialog, nicknames, look));
        // Matched by grant id rather than by position, so the editor follows its row when a reload
        // changes the order.
        if (dialog.edit && dialog.edit->grant_id == row.grant.id) {
            rows.push(rights_editor(*dialog.edit, look));
        }
        // An empty `revoke_confirm` equals no id, so no separate test is needed.
        if (dialog.revoke_confirm == row.grant.id) {
            rows.push(grant_revoke_confirmation(row.grant, dialog.revoking, look));
        }
    }
    return access_section(dialog.grants_notice,
                          scrolled(rows.width(element::fill), kGrantTreeHeight, look), look);
}

// Puts the sections together in reading order: what to share and with whom, the rights, the
// warnings and preview, then the grants that already exist.
Element<Message> area_share_body(const AreaShareDialog& dialog, const looks::MapEditorLook& look) {
    std::vector<Element<Message>> sections;
    sections.push_back(scope_section(dialog, look));
    sections.push_back(recipient_picker_section(
        dialog.recipients,
        [](components::share_picker::PickerMessage picked) {
            return area_pressed(area_share::Recipients{std::move(picked)});
        },
        look));
    sections.push_back(area_permissions(dialog, look));
    // Left out when the map is tied to no servers, since there is then nothing to disclose.
    if (!dialog.servers.empty()) {
        sections.push_back(server_disclosure_section(
            dialog.servers,
            [](std::string host, bool ticked) {
                return area_pressed(area_share::ToggleServer{std::move(host), ticked});
            },
            look));
    }
    // Set only once the secrets have loaded, so the line is missing while they load, after a
    // failure, and for users who don't own the map.
    if (dialog.secret_counts) sections.push_back(secrets_summary(*dialog.secret_counts, look));
    sections.push_back(muted_text("Marking something secret AFTER sharing only affects future "
                                  "syncs \u2014 anything already shared may have been seen.",
                                  kShareHint, look));
    for (Element<Message>& piece : recipient_preview_view(dialog, look)) {
        sections.push_back(std::move(piece));
    }
    // Results of the last share, kept until the next one starts and clears them.
    if (!dialog.share_results.empty())
        sections.push_back(share_result_lines(dialog.share_results, look));
    sections.push_back(element::horizontal_rule(1).style(look.styles.rule));
    sections.push_back(shared_with_list_view(dialog, look));
    // The footer is passed apart from the sections. It gets the busy flag and the number of
    // selected friends, the same two facts that `start_share` checks before sending.
    return share_dialog_body(std::move(sections),
                             share_dialog_footer(dialog.sharing, dialog.recipients.selected.size(),
                                                 area_pressed(area_share::Share{}), look),
                             look);
}

} // namespace tarvex_ui::windows::map_editor::dialogs
