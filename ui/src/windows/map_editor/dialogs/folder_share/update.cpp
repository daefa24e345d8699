/*
 * Runs the dialog that shares a folder: opening it starts loading the friends and the given
 * grants, and every later message goes through one visitor that changes the dialog and may return
 * a task. Sharing and revoking each set a flag while their call runs, which stops a second one
 * from starting. Both end by loading the grants again when something may have changed, so the list
 * of who has access follows the cloud's answer and not a local guess. Grant loads are numbered,
 * and an answer whose number is not accepted is dropped.
 */
#include "windows/map_editor/dialogs/folder_share/update.hpp"

#include "components/share_picker/update.hpp"
#include "variant/overloaded.hpp"
#include "windows/map_editor/dialogs/folder_share/tasks.hpp"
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

Message folder_share_message(FolderShareMessage message) { return ShareAtlas{std::move(message)}; }

// The grants the user gave, as the dialog's next numbered request.
task::Task<Message> reload_grants(const State& state, FolderShareDialog& dialog) {
    return load_given_grants(state.cloud, dialog.grant_requests.next());
}

// Handles one message for the open dialog. `dialog` refers into `state.dialog`, so a branch that
// resets the state's dialog must not touch `dialog` afterwards.
Update folder_share_step(State& state, FolderShareDialog& dialog, FolderShareMessage message) {
    using tarvex_platform::variant::Overloaded;
    return std::visit(
        Overloaded{
            [&](folder_share::Recipients picked) {
                components::share_picker::share_picker_update(dialog.recipients,
                                                              std::move(picked.message));
                return Update{};
            },
            [&](folder_share::GrantsLoaded loaded) {
                // An answer that `take` refuses leaves the list, the notice and the revoke
                // question as they are.
                if (!dialog.grant_requests.take(loaded.request)) return Update{};
                // The cloud answers with the user's given grants, whatever they cover; only those
                // for this folder are kept. Of five rows with two for this folder, `kept` holds
                // two, and with none it is an empty list, not an error.
                cloud_api::CloudResult<std::vector<shares::records::ShareGrant>> kept;
                if (loaded.grants) {
                    kept.emplace();
                    for (auto& row : *loaded.grants) {
                        if (row.grant.atlas_id == dialog.folder_id)
                            kept->push_back(std::move(row.grant));
                    }
                    // A revoke question whose grant is no longer listed is withdrawn, since it is
                    // drawn under that grant's row and would have none. A failed load skips this
                    // and leaves the question alone.
                    if (dialog.revoke_confirm &&
                        std::ranges::find(*kept, *dialog.revoke_confirm,
                                          &shares::records::ShareGrant::id) == kept->end()) {
                        dialog.revoke_confirm.reset();
                    }
                } else {
                    kept = std::unexpected(std::move(loaded.grants.error()));
                }
                grants_loaded(dialog.grants, dialog.grants_notice, std::move(kept));
                return Update{};
            },
            [&](const folder_share::SetFlag& set) {
                // A tick on an owner's flag from someone who does not own the folder is ignored.
                if (!dialog.is_owner && owner_only(set.flag)) return Update{};
                set_share_flag(dialog.flags, set.flag, set.ticked);
                return Update{};
            },
            [&](const folder_share::ToggleServer& toggled) {
                toggle_server_disclosure(dialog.servers, toggled.host, toggled.ticked);
                return Update{};
            },
            [&](folder_share::Share) {
                // Sharing needs the loaded friends, at least one picked recipient and no share
                // under way; otherwise the press does nothing.
                const auto* friends = components::share_picker::loaded_friends(dialog.recipients);
                if (dialog.sharing || dialog.recipients.selected.empty() || friends == nullptr)
                    return Update{};
                // The flags are narrowed in a copy, so the dialog's own ticks stay. Secrets and
                // admin rights go out only from the owner, whatever the dialog's flags hold.
                ShareFlags flags = dialog.flags;
                flags.include_secrets = flags.include_secrets && dialog.is_owner;
                flags.make_admin = flags.make_admin && dialog.is_owner;
                auto grants =
                    build_share_grant_requests(*friends, dialog.recipients.selected,
                                               shares::records::AtlasScope{dialog.folder_id}, flags,
                                               disclosed_hosts(dialog.servers));
                // Without a request to send, `sharing` must not be set: no `Shared` answer would
                // come to clear it.
                if (grants.empty()) return Update{};
                dialog.sharing = true;
                dialog.share_results.clear();
                // Clearing this also disarms an `AutoClose` still waiting from the share before,
                // which would otherwise close the dialog while the new share runs.
                dialog.all_shared = false;
                return started(create_grants(state.cloud, std::move(grants), [](auto results) {
                    return folder_share_message(folder_share::Shared{std::move(results)});
                }));
            },
            [&](folder_share::Shared shared) {
                dialog.sharing = false;
                dialog.share_results = std::move(shared.results);
                // Loaded again even if some recipients failed, as the others may have their grant
                // by now.
                std::vector<task::Task<Message>> next{reload_grants(state, dialog)};
                // Reads the results already stored in the dialog. Only a full success starts the
                // delayed close; after a partial failure the dialog stays open with its result
                // lines.
                dialog.all_shared = all_shared(dialog.share_results);
                if (dialog.all_shared) {
                    next.push_back(task::after(kShareCloseDelay,
                                               folder_share_message(folder_share::AutoClose{})));
                }
                return started(task::batch(std::move(next)));
            },
            [&](folder_share::AutoClose) {
                // Checked when the delay ends, not when it was set, because a new share may have
                // started meanwhile.
                if (dialog.all_shared) state.dialog.reset();
                return Update{};
            },
            [&](const folder_share::Revoke& revoke) {
                // Holds one grant at a time, so asking about another row replaces the first
                // question.
                dialog.revoke_confirm = revoke.grant;
                dialog.revoking = false;
                return Update{};
            },
            [&](folder_share::CancelRevoke) {
                dialog.revoke_confirm.reset();
                dialog.revoking = false;
                return Update{};
            },
            [&](folder_share::ConfirmRevoke) {
                // A second press while the revoke runs, or one without a question, sends nothing.
                if (!dialog.revoke_confirm || dialog.revoking) return Update{};
                dialog.revoking = true;
                return started(revoke_folder_grant(state.cloud, *dialog.revoke_confirm));
            },
            [&](folder_share::Revoked revoked) {
                // The question closes on either outcome. On success the row stays until the fresh
                // list arrives; on failure the list is kept and a notice tells why.
                dialog.revoking = false;
                dialog.revoke_confirm.reset();
                if (revoked.result) return started(reload_grants(state, dialog));
                dialog.grants_notice = share_error_text(
                    revoked.result.error(), "Couldn't revoke \u2014 the grant may already "
                                            "be gone.");
                return Update{};
            },
        },
        std::move(message));
}

} // namespace

Update open_folder_share_dialog(State& state, const AtlasId& folder) {
    const auto& folders = state.area_list.folders;
    // A folder missing from the list still gets a dialog, with a neutral name and without the
    // owner's rights.
    const auto found = std::ranges::find(folders, folder, &tarvex_cloud::map::AtlasListItem::id);
    const tarvex_records::map_keys::ScopeTarget scope{
        .kind = tarvex_records::map_keys::ScopeTarget::Kind::Atlas, .id = folder};
    state.dialog = FolderShareDialog{
        .recipients = {},
        .grants = Loading<shares::records::ShareGrant>{},
        .folder_name = found == folders.end() ? std::string("this folder") : found->name,
        .share_results = {},
        .servers = build_server_disclosures(
            tarvex_records::map_keys::scope_servers(state.map_scopes, scope), state.servers),
        .grants_notice = std::nullopt,
        .folder_id = folder,
        .flags = {},
        .is_owner = found != folders.end() && found->is_owner,
        .sharing = false,
        .all_shared = false,
        .revoke_confirm = std::nullopt,
        .revoking = false,
        .grant_requests = {}};
    std::vector<task::Task<Message>> loads;
    loads.push_back(load_friends(state.cloud, [](components::share_picker::PickerMessage loaded) {
        return folder_share_message(folder_share::Recipients{std::move(loaded)});
    }));
    // Must follow the assignment above: the request number is drawn from the dialog kept in the
    // state, the same one that later checks the answer.
    loads.push_back(reload_grants(state, std::get<FolderShareDialog>(*state.dialog)));
    return started(task::batch(std::move(loads)));
}

Update folder_share_dialog_update(State& state, FolderShareMessage message) {
    // Answers of tasks may arrive after the dialog was closed or replaced by another kind; they
    // end here.
    auto* dialog = open_dialog<FolderShareDialog>(state);
    if (dialog == nullptr) return {};
    return folder_share_step(state, *dialog, std::move(message));
}

} // namespace tarvex_ui::windows::map_editor::dialogs
