/*
 * Opening the dialog fills a fresh `AreaShareDialog` and starts its loads; from then on its
 * messages go through `share_step`, which changes the dialog and may return more cloud work. A
 * share, a flag change or a revocation takes two steps: the request sets a busy flag, and the
 * answer ends that state and lists the grants again if something may have changed. At most one
 * grant is being edited or awaiting a revoke confirmation, because opening either closes the
 * other. Ownership rules are enforced here as well as in the view, so a message alone can't tick a
 * flag the user may not give.
 */
#include "windows/map_editor/dialogs/area_share/update.hpp"

#include "components/share_picker/update.hpp"
#include "logging/log.hpp"
#include "mapper/mapper.hpp"
#include "variant/overloaded.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/dialogs/area_share/tasks.hpp"
#include "windows/map_editor/dialogs/secrets/update.hpp"
#include "windows/map_editor/dialogs/sharing/tasks.hpp"
#include "windows/map_editor/dialogs/sharing/update.hpp"
#include "windows/map_editor/dialogs/update.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace tarvex_ui::windows::map_editor::dialogs {
namespace {

namespace task = tarvex_toolkit::task;
namespace shares = tarvex_cloud::shares;
namespace cloud_api = tarvex_cloud::cloud_api;
using shares::records::GrantTreeNode;

const tarvex_platform::logging::Target kModalsLog{"tarvex_ui::windows::map_editor::modals"};

Update share_started(task::Task<Message> work) { return started(std::move(work)); }

Message area_share_message(AreaShareMessage message) { return AreaShare{std::move(message)}; }

// The area's grant tree, as the dialog's next numbered request.
task::Task<Message> reload_grant_tree(const State& state, AreaShareDialog& dialog) {
    // Taking the number here ties it to this one listing. `GrantsLoaded` hands it to `take` and
    // leaves the dialog alone when it is refused.
    return load_grant_tree(state.cloud, dialog.area_id, dialog.grant_requests.next());
}

// Null while the grants are loading, after a failed load, or when no row has this id. The pointer
// leads into `dialog.grants`, so it must not be used after that list is replaced.
const GrantTreeNode* find_grant(const AreaShareDialog& dialog, const UserId& id) {
    const auto* rows = std::get_if<std::vector<GrantTreeNode>>(&dialog.grants);
    if (rows == nullptr) return nullptr;
    const auto found =
        std::ranges::find(*rows, id, [](const GrantTreeNode& row) { return row.grant.id; });
    return found == rows->end() ? nullptr : &*found;
}

// Turns the ticked choices into the grants to create for the selected friends. Flags are narrowed
// on a copy, so what the dialog shows stays as the user left it.
std::vector<LabelledGrant> share_requests(const AreaShareDialog& dialog,
                                          const std::vector<FriendView>& friends) {
    const bool whole_atlas = dialog.atlas_wide && dialog.atlas_id;
    // The single area is the default scope; the atlas replaces it only when it is both chosen and
    // known.
    shares::records::ShareScope scope = shares::records::AreaScope{dialog.area_id};
    if (whole_atlas) scope = shares::records::AtlasScope{*dialog.atlas_id};
    ShareFlags flags = dialog.flags;
    // Secrets need an owner and a single-area scope, while admin rights need only an owner. An
    // owner sharing atlas-wide with both flags ticked therefore sends `include_secrets` false and
    // `make_admin` true.
    flags.include_secrets = flags.include_secrets && dialog.is_owner && !whole_atlas;
    flags.make_admin = flags.make_admin && dialog.is_owner;
    return build_share_grant_requests(friends, dialog.recipients.selected, scope, flags,
                                      disclosed_hosts(dialog.servers));
}

// Only the flags that differ from the grant's are sent.
shares::records::ShareGrantUpdate flag_changes(const GrantFlagsEdit& edit) {
    // Equal values give an empty optional, which means leave this flag alone. A flag going from
    // true to false gives an optional holding false, which is a real change.
    const auto changed = [](bool now, bool before) {
        return now == before ? std::nullopt : std::optional(now);
    };
    return {.can_edit = changed(edit.flags.can_edit, edit.grant.can_edit),
            .can_reshare = changed(edit.flags.can_reshare, edit.grant.can_reshare),
            .can_copy = changed(edit.flags.can_copy, edit.grant.can_copy),
            .include_secrets = changed(edit.flags.include_secrets, edit.grant.include_secrets),
            .can_admin = changed(edit.flags.make_admin, edit.grant.can_admin)};
}

// These tests ask whether an optional is empty, not what it holds: an update that only switches
// `can_edit` off holds false there and still counts as a change.
bool changes_nothing(const shares::records::ShareGrantUpdate& update) {
    return !update.can_edit && !update.can_reshare && !update.can_copy && !update.include_secrets &&
           !update.can_admin;
}

// A reload drops the choices that name grants no longer there.
void grant_tree_loaded(AreaShareDialog& dialog,
                       cloud_api::CloudResult<std::vector<GrantTreeNode>> loaded) {
    // After a failed load there is no list to check against, so the choices stay as they are.
    if (loaded) {
        // Looks into `loaded`, so the checks have to run before the last line moves it away.
        const auto listed = [&](const UserId& id) {
            return std::ranges::any_of(
                *loaded, [&](const GrantTreeNode& row) { return row.grant.id == id; });
        };
        if (dialog.preview_grant && !listed(*dialog.preview_grant)) dialog.preview_grant.reset();
        if (dialog.edit && !listed(dialog.edit->grant_id)) dialog.edit.reset();
        if (dialog.revoke_confirm && !listed(*dialog.revoke_confirm)) dialog.revoke_confirm.reset();
    }
    grants_loaded(dialog.grants, dialog.grants_notice, std::move(loaded));
}

// Previews the map for the grant selected in the list, or for the least privileged audience when
// none is selected. Only an owner gets a preview; for others the message has no effect.
Update start_preview(const State& state, AreaShareDialog& dialog) {
    if (!dialog.is_owner) return {};
    // Replaces an earlier preview or error at once, and the view offers no second preview while
    // this state lasts.
    dialog.preview = PreviewGenerating{};
    if (!dialog.preview_grant) {
        return share_started(load_preview(state.cloud, dialog.area_id, "worst case (no grant)",
                                          shares::records::LeastPrivileged{}));
    }
    // Used when the row is not in the loaded list or its grantee has no nickname. The name is only
    // a label; the request goes by the grant's id.
    std::string audience = "the selected grant";
    if (const GrantTreeNode* row = find_grant(dialog, *dialog.preview_grant);
        row != nullptr && row->grantee_nickname) {
        audience = *row->grantee_nickname;
    }
    return share_started(load_preview(state.cloud, dialog.area_id, std::move(audience),
                                      shares::records::GrantAudience{*dialog.preview_grant}));
}

Update start_share(const State& state, AreaShareDialog& dialog) {
    const auto* friends = components::share_picker::loaded_friends(dialog.recipients);
    // A second press while a share is under way is ignored, as is one with nobody selected or with
    // the friends not loaded, since the requests are built from the friends' records.
    if (dialog.sharing || dialog.recipients.selected.empty() || friends == nullptr) return {};
    auto grants = share_requests(dialog, *friends);
    // Checked before `sharing` is set: with no work to start, no `Shared` answer would come to
    // clear it.
    if (grants.empty()) return {};
    dialog.sharing = true;
    dialog.share_results.clear();
    // Also disarms a close still waiting from an earlier successful share, because `AutoClose`
    // looks at this flag.
    dialog.all_shared = false;
    return share_started(
        create_grants(state.cloud, std::move(grants), [](std::vector<ShareResult> results) {
            return area_share_message(area_share::Shared{std::move(results)});
        }));
}

void open_flags_editor(AreaShareDialog& dialog, const UserId& id) {
    const GrantTreeNode* row = find_grant(dialog, id);
    // The row may have gone in a reload since it was drawn; the dialog then stays untouched.
    if (row == nullptr) return;
    const shares::records::ShareGrant& grant = row->grant;
    // The other half of this rule is in `Revoke`, which closes the editor.
    dialog.revoke_confirm.reset();
    // Secrets and admin rights are the owner's to give, and only on grants made directly.
    const bool direct = dialog.is_owner && !grant.parent_grant_id;
    // The grant is copied, so `flag_changes` compares with the values seen on opening even if the
    // tree is reloaded meanwhile. Admin rights need one condition more than secrets: on a direct
    // grant whose grantor is not its owner, the map's owner can edit secrets but not admin.
    dialog.edit = GrantFlagsEdit{.grant = grant,
                                 .error = std::nullopt,
                                 .grant_id = id,
                                 .flags = {.can_edit = grant.can_edit,
                                           .can_reshare = grant.can_reshare,
                                           .can_copy = grant.can_copy,
                                           .include_secrets = grant.include_secrets,
                                           .make_admin = grant.can_admin},
                                 .secrets_editable = direct,
                                 .admin_editable = direct && grant.owner_id == grant.grantor_id,
                                 .saving = false};
}

// Sends the edited flags once: a press while saving is ignored, and an edit that changes nothing
// closes the editor without a request.
Update save_edit(const State& state, AreaShareDialog& dialog) {
    if (!dialog.edit || dialog.edit->saving) return {};
    shares::records::ShareGrantUpdate update = flag_changes(*dialog.edit);
    if (changes_nothing(update)) {
        dialog.edit.reset();
        return {};
    }
    // Stays set until `EditSaved` reports a failure or the editor goes away. An older error is
    // cleared so that it doesn't stand beside the new attempt.
    dialog.edit->saving = true;
    dialog.edit->error.reset();
    return share_started(update_grant_flags(state.cloud, dialog.edit->grant_id, update));
}

// Handles one message against the open dialog. Branches that return an empty `Update` start no
// work; the others return the task whose answer arrives here later as another message.
Update share_step(State& state, AreaShareDialog& dialog, AreaShareMessage message) {
    using tarvex_platform::variant::Overloaded;
    return std::visit(
        Overloaded{
            [&](area_share::Recipients picked) {
                components::share_picker::share_picker_update(dialog.recipients,
                                                              std::move(picked.message));
                return Update{};
            },
            [&](const area_share::SecretsLoaded& loaded) {
                if (loaded.secrets) {
                    // On failure the counts stay unset and the view leaves the summary out, rather
                    // than claiming that nothing is secret. Lack of access is passed over
                    // silently; other errors are logged.
                    dialog.secret_counts = count_secrets(*loaded.secrets);
                } else if (!loaded.secrets.error()
                                .is<cloud_api::CloudError::NotFoundOrNoAccess>()) {
                    tarvex_platform::logging::warn(
                        kModalsLog, "share dialog: secret count fetch failed: {}",
                        cloud_api::cloud_error_text(loaded.secrets.error()));
                }
                return Update{};
            },
            [&](area_share::GrantsLoaded loaded) {
                // Must come first: a refused listing may neither replace the rows nor drop the
                // choices that name them.
                if (!dialog.grant_requests.take(loaded.request)) return Update{};
                grant_tree_loaded(dialog, std::move(loaded.grants));
                return Update{};
            },
            [&](const area_share::SetAtlasWide& scope) {
                // The atlas scope holds only when there is an atlas to share. For a map without
                // one, asking for it leaves the scope on the single area.
                dialog.atlas_wide = scope.atlas_wide && dialog.atlas_id;
                // Secrets never go with a whole atlas.
                if (dialog.atlas_wide) dialog.flags.include_secrets = false;
                return Update{};
            },
            [&](const area_share::SetFlag& set) {
                // The view offers no way to tick secrets in these cases; the test here keeps the
                // rule in the state as well.
                if (set.flag == ShareFlag::IncludeSecrets &&
                    (!dialog.is_owner || dialog.atlas_wide)) {
                    return Update{};
                }
                if (set.flag == ShareFlag::MakeAdmin && !dialog.is_owner) return Update{};
                set_share_flag(dialog.flags, set.flag, set.ticked);
                return Update{};
            },
            [&](const area_share::ToggleServer& toggled) {
                toggle_server_disclosure(dialog.servers, toggled.host, toggled.ticked);
                return Update{};
            },
            [&](area_share::ReviewSecrets) {
                // The id is copied out before the whole state is handed over, because `dialog` is
                // itself a part of that state.
                const AreaId area = dialog.area_id;
                return open_secrets_of(state, area);
            },
            [&](area_share::Preview) { return start_preview(state, dialog); },
            [&](area_share::PreviewLoaded loaded) {
                // Three outcomes are told apart: an error, a preview, and a success without one.
                // `loaded.preview` tests for the error, `*loaded.preview` for the missing view,
                // and the double dereference reaches the summary.
                if (!loaded.preview) {
                    dialog.preview =
                        LoadFailed{cloud_api::cloud_error_text(loaded.preview.error())};
                } else if (*loaded.preview) {
                    dialog.preview = std::move(**loaded.preview);
                } else {
                    dialog.preview = PreviewNotice{"This audience can't see this area at all."};
                }
                return Update{};
            },
            [&](area_share::Share) { return start_share(state, dialog); },
            [&](area_share::Shared shared) {
                dialog.sharing = false;
                dialog.share_results = std::move(shared.results);
                // Judged from the stored results, since `shared.results` has been moved from by
                // now.
                dialog.all_shared = all_shared(dialog.share_results);
                // Listed again even when some shares failed, because others may have gone through.
                std::vector<task::Task<Message>> next{reload_grant_tree(state, dialog)};
                if (dialog.all_shared) {
                    next.push_back(
                        task::after(kShareCloseDelay, area_share_message(area_share::AutoClose{})));
                }
                return share_started(task::batch(std::move(next)));
            },
            [&](area_share::AutoClose) {
                // Asked again when the delay is over: a share started meanwhile has cleared the
                // flag, and the dialog then stays open. Resetting `state.dialog` destroys
                // `dialog`, so nothing may use it afterwards.
                if (dialog.all_shared) state.dialog.reset();
                return Update{};
            },
            [&](const area_share::SelectPreviewGrant& chosen) {
                // Pressing the selected grant again returns to the worst case. A preview already
                // on show stays until a new one is asked for.
                if (dialog.preview_grant == chosen.grant) {
                    dialog.preview_grant.reset();
                } else {
                    dialog.preview_grant = chosen.grant;
                }
                return Update{};
            },
            [&](const area_share::EditFlags& edit) {
                open_flags_editor(dialog, edit.grant);
                return Update{};
            },
            [&](const area_share::SetEditFlag& set) {
                // The editor may have been closed before this message is handled; the tick then
                // has nothing to apply to.
                if (!dialog.edit) return Update{};
                if (set.flag == ShareFlag::IncludeSecrets && !dialog.edit->secrets_editable) {
                    return Update{};
                }
                if (set.flag == ShareFlag::MakeAdmin && !dialog.edit->admin_editable) {
                    return Update{};
                }
                set_share_flag(dialog.edit->flags, set.flag, set.ticked);
                return Update{};
            },
            [&](area_share::CancelEdit) {
                dialog.edit.reset();
                return Update{};
            },
            [&](area_share::SaveEdit) { return save_edit(state, dialog); },
            [&](const area_share::EditSaved& saved) {
                if (saved.result) {
                    // The user may have opened another grant's editor during the save; that one
                    // stays open. The tree is reloaded in either case, because the saved change is
                    // real.
                    if (dialog.edit && dialog.edit->grant_id == saved.grant) dialog.edit.reset();
                    return share_started(reload_grant_tree(state, dialog));
                }
                if (dialog.edit && dialog.edit->grant_id == saved.grant) {
                    // The editor stays open with the chosen flags, so the user can read the error
                    // and try again.
                    dialog.edit->saving = false;
                    dialog.edit->error =
                        share_error_text(saved.result.error(), "Couldn't update \u2014 the grant "
                                                               "may be gone, or the change isn't "
                                                               "allowed.");
                }
                return Update{};
            },
            [&](const area_share::Revoke& revoke) {
                dialog.edit.reset();
                dialog.revoke_confirm = revoke.grant;
                dialog.revoking = false;
                return Update{};
            },
            [&](area_share::CancelRevoke) {
                dialog.revoke_confirm.reset();
                dialog.revoking = false;
                return Update{};
            },
            [&](area_share::ConfirmRevoke) {
                // Needs a grant awaiting confirmation and no revocation under way, so a double
                // press sends one request.
                if (!dialog.revoke_confirm || dialog.revoking) return Update{};
                dialog.revoking = true;
                const UserId grant = *dialog.revoke_confirm;
                return share_started(revoke_area_grant(state.cloud, grant));
            },
            [&](const area_share::Revoked& revoked) {
                dialog.revoking = false;
                // The confirmation closes on failure too; the error goes to the notice of the
                // grant list instead of the row.
                dialog.revoke_confirm.reset();
                if (!revoked.result) {
                    dialog.grants_notice = share_error_text(
                        revoked.result.error(), "Couldn't revoke \u2014 the grant may already "
                                                "be gone.");
                    return Update{};
                }
                // Drops the selection at once, without waiting for the reload. Other choices whose
                // grants are gone from the new list are dropped in `grant_tree_loaded`.
                if (dialog.preview_grant == revoked.grant) dialog.preview_grant.reset();
                return share_started(reload_grant_tree(state, dialog));
            },
        },
        std::move(message));
}

} // namespace

// Reduces the map to names and sizes. Exits are summed over the rooms holding them: three rooms
// with 2, 0 and 1 exits give `rooms` 3 and `exits` 3.
AreaPreview area_preview_of(const tarvex_cloud::map::AreaWithDetails& area, std::string audience) {
    AreaPreview preview{.audience = std::move(audience),
                        .area_name = area.area.name,
                        .linked_areas = {},
                        .rooms = area.rooms.size(),
                        .exits = 0,
                        .labels = area.labels.size(),
                        .shapes = area.shapes.size(),
                        .properties = area.properties.size(),
                        .unresolved_links = 0};
    for (const auto& room : area.rooms) {
        preview.exits += room.exits.size();
    }
    for (const auto& linked : area.linked_areas) {
        // Visibility decides where a link goes, not its name: a visible area without a name is
        // still listed, while a hidden one only adds to the count.
        if (linked.visible) {
            preview.linked_areas.push_back(linked.name.value_or("(unnamed area)"));
        } else {
            ++preview.unresolved_links;
        }
    }
    return preview;
}

// Four kinds share the `other` count: two labels and one room property give `other` 3. A kind
// without a case here would be counted nowhere.
SecretCounts count_secrets(const std::vector<shares::records::SecretEntity>& secrets) {
    SecretCounts counts;
    for (const shares::records::SecretEntity& secret : secrets) {
        switch (secret.kind) {
        case shares::records::SecretEntityKind::Room:
            ++counts.rooms;
            break;
        case shares::records::SecretEntityKind::Exit:
            ++counts.exits;
            break;
        case shares::records::SecretEntityKind::Label:
        case shares::records::SecretEntityKind::Shape:
        case shares::records::SecretEntityKind::RoomProperty:
        case shares::records::SecretEntityKind::AreaProperty:
            ++counts.other;
            break;
        }
    }
    return counts;
}

Update open_area_share_dialog(State& state) {
    const auto& snapshot = editor_snapshot(state);
    // Nothing has changed up to here or in the two checks that follow, so giving up leaves any
    // dialog already open in place. `view` has to be tested before its `area` is read.
    if (editor_maps(state) == nullptr || !snapshot || !state.view || !state.view->area) return {};
    const auto* found = snapshot->areas.get(*state.view->area);
    if (found == nullptr) return {};
    const tarvex_maps::model::AreaIndex& area = **found;
    // A map without an access record counts as the user's own. The next line may therefore read
    // `area.access` freely: it gets that far only when a record exists.
    const bool is_owner = !area.access || area.access->is_owner;
    if (!is_owner && !area.access->can_reshare) return {};
    // A map in an atlas shows where its atlas shows.
    const ScopeTarget scope =
        area.atlas_id ? ScopeTarget{.kind = ScopeTarget::Kind::Atlas, .id = *area.atlas_id}
                      : ScopeTarget{.kind = ScopeTarget::Kind::Area, .id = area.id};
    // The new dialog starts with nothing ticked and the scope on the single area. `atlas_id` is
    // filled only for the owner, which is what keeps the atlas choice from everyone else.
    state.dialog = AreaShareDialog{
        .secret_counts = std::nullopt,
        .recipients = {},
        .grants = Loading<GrantTreeNode>{},
        .area_name = area.name,
        .share_results = {},
        .servers = build_server_disclosures(
            tarvex_records::map_keys::scope_servers(state.map_scopes, scope), state.servers),
        .owner_nickname = area.owner_nickname,
        .grants_notice = std::nullopt,
        .edit = std::nullopt,
        .preview = std::nullopt,
        .area_id = area.id,
        .is_owner = is_owner,
        .self_id = state.account->account ? state.account->account->user_id : std::nullopt,
        .atlas_id = is_owner ? area.atlas_id : std::nullopt,
        .atlas_wide = false,
        .flags = {},
        .preview_grant = std::nullopt,
        .revoke_confirm = std::nullopt,
        .revoking = false,
        .sharing = false,
        .all_shared = false,
        .grant_requests = {}};
    // Taken only after the assignment, so that it refers to the new dialog. The grant load below
    // draws its request number from it.
    auto& dialog = std::get<AreaShareDialog>(*state.dialog);
    std::vector<task::Task<Message>> loads;
    // The friends arrive as the picker's own message and reach it through the `Recipients` branch
    // of `share_step`.
    loads.push_back(load_friends(state.cloud, [](components::share_picker::PickerMessage loaded) {
        return area_share_message(area_share::Recipients{std::move(loaded)});
    }));
    loads.push_back(reload_grant_tree(state, dialog));
    if (is_owner) loads.push_back(load_secret_counts(state.cloud, area.id));
    return share_started(task::batch(std::move(loads)));
}

Update share_dialog_update(State& state, AreaShareMessage message) {
    // Loads, saves and the delayed close can answer after the user has left the dialog; without
    // this check they would have no state to act on.
    auto* dialog = open_dialog<AreaShareDialog>(state);
    if (dialog == nullptr) return {};
    return share_step(state, *dialog, std::move(message));
}

} // namespace tarvex_ui::windows::map_editor::dialogs
