/*
 * Runs the two sharing dialogs of the map editor: sharing a folder with friends, and offering a
 * map or folder to one friend. Opening a dialog stores it in state.dialog and starts its loads;
 * replies and presses come back as messages, which the two update functions drop unless their
 * dialog is still open and otherwise pass to a step function. Each step changes the dialog and may
 * return a further cloud task, whose result is again a message. The free functions after the step
 * functions turn cloud results, flags and server entries into what the dialogs show and send.
 */
#include "windows/map_editor/dialogs/sharing.hpp"

#include "cloud_api/account_calls.hpp"
#include "components/cloud_call/cloud_call.hpp"
#include "mapper/mapper.hpp"
#include "script_packages/package_names.hpp"
#include "shares/client/share_calls.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"
#include "uuid/uuid.hpp"
#include "variant/overloaded.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {
namespace {

namespace task = tarvex_toolkit::task;
namespace shares = tarvex_cloud::shares;
namespace cloud_api = tarvex_cloud::cloud_api;
using cloud_api::CloudError;

// How long the sent state stays on screen before the transfer dialog closes itself, 1.6 seconds.
constexpr std::chrono::milliseconds kTransferCloseDelay{1600};

// Null when no dialog is open or another kind is. The pointer goes into state.dialog, so it dies
// when that is reset or replaced.
template <typename Dialog> Dialog* open_sharing_dialog(State& state) {
    return state.dialog ? std::get_if<Dialog>(&*state.dialog) : nullptr;
}

// An Update that carries a task and asks nothing of the application.
Update started(task::Task<Message> task) { return {.task = std::move(task), .request = {}}; }

Message folder_share_message(FolderShareMessage message) { return ShareAtlas{std::move(message)}; }
Message transfer_message(TransferMessage message) { return Transfer{std::move(message)}; }

// The grants the user gave, as the dialog's next numbered request.
task::Task<Message> load_given_grants(const State& state, FolderShareDialog& dialog) {
    // The number travels with the reply so that GrantsLoaded can tell the awaited answer from an
    // outdated one, for instance when a revoke starts a second load before the first has come
    // back.
    const std::uint64_t request = dialog.grant_requests.next();
    return components::cloud_call_task<Message>(
        state.cloud, "map editor: list given shares",
        [](cloud_api::CloudApiClient client) {
            return shares::client::shares_list(std::move(client),
                                               shares::records::ShareDirection::Given);
        },
        [request](cloud_api::CloudResult<std::vector<shares::records::ShareGrantRow>> grants) {
            return folder_share_message(folder_share::GrantsLoaded{std::move(grants), request});
        });
}

// Handles one message of the folder share dialog. The dialog reference points into state.dialog,
// so a branch that closes the dialog must not touch it afterwards.
Update folder_share_step(State& state, FolderShareDialog& dialog, FolderShareMessage message) {
    using tarvex_platform::variant::Overloaded;
    return std::visit(
        Overloaded{
            [&](folder_share::FriendsLoaded loaded) {
                dialog.friends = friends_state(std::move(loaded.friends));
                return Update{};
            },
            [&](folder_share::GrantsLoaded loaded) {
                // A reply whose number is not accepted is dropped whole, leaving the grants and
                // the notice as they are.
                if (!dialog.grant_requests.take(loaded.request)) return Update{};
                cloud_api::CloudResult<std::vector<shares::records::ShareGrant>> kept;
                if (loaded.grants) {
                    kept.emplace();
                    // The cloud call lists the grants given for anything, so only those for this
                    // folder are kept. Of rows for folders X, Y, X, a dialog on X keeps the first
                    // and third.
                    for (auto& row : *loaded.grants) {
                        if (row.grant.atlas_id == dialog.folder_id)
                            kept->push_back(std::move(row.grant));
                    }
                    // If the grant awaiting confirmation is no longer in the fresh list, the
                    // confirmation goes too; otherwise the user would be asked to revoke something
                    // that is not listed.
                    if (dialog.revoke_confirm &&
                        std::ranges::find(*kept, *dialog.revoke_confirm,
                                          &shares::records::ShareGrant::id) == kept->end()) {
                        dialog.revoke_confirm.reset();
                    }
                } else {
                    // A failed load leaves a pending confirmation alone, since it says nothing
                    // about which grants remain.
                    kept = std::unexpected(std::move(loaded.grants.error()));
                }
                grants_loaded(dialog.grants, dialog.grants_notice, std::move(kept));
                return Update{};
            },
            [&](folder_share::FilterChanged changed) {
                dialog.filter = std::move(changed.text);
                return Update{};
            },
            [&](const folder_share::ToggleRecipient& toggled) {
                if (toggled.ticked) {
                    dialog.selected.insert(toggled.user);
                } else {
                    dialog.selected.erase(toggled.user);
                }
                return Update{};
            },
            [&](const folder_share::SetFlag& set) {
                // Someone who does not own the folder cannot set the flags that owner_only names;
                // the message is ignored and the tick stays as it was.
                if (!dialog.is_owner && owner_only(set.flag)) return Update{};
                set_share_flag(dialog.flags, set.flag, set.ticked);
                return Update{};
            },
            [&](const folder_share::ToggleServer& toggled) {
                toggle_server_disclosure(dialog.servers, toggled.host, toggled.ticked);
                return Update{};
            },
            [&](folder_share::Share) {
                const auto* friends = std::get_if<std::vector<FriendView>>(&dialog.friends);
                // A second press while a share is running, a press with nobody ticked, or one
                // before the friends have loaded does nothing. The friends are needed to label and
                // build the requests.
                if (dialog.sharing || dialog.selected.empty() || friends == nullptr)
                    return Update{};
                // Works on a copy and masks the owner flags once more, so the request holds them
                // only for an owner whatever the dialog's flags say. The dialog's own ticks are
                // left unchanged.
                ShareFlags flags = dialog.flags;
                flags.include_secrets = flags.include_secrets && dialog.is_owner;
                flags.make_admin = flags.make_admin && dialog.is_owner;
                auto grants = build_share_grant_requests(
                    *friends, dialog.selected, shares::records::AtlasScope{dialog.folder_id}, flags,
                    disclosed_hosts(dialog.servers));
                // Possible even with a selection, when none of the ticked users is in the loaded
                // friends list. Returning before sharing is set matters, as no reply would come to
                // clear it.
                if (grants.empty()) return Update{};
                dialog.sharing = true;
                dialog.share_results.clear();
                // Clearing this keeps a close timer left from an earlier round from closing the
                // dialog while the new round is running.
                dialog.all_shared = false;
                return started(create_grants(state, std::move(grants), [](auto results) {
                    return folder_share_message(folder_share::Shared{std::move(results)});
                }));
            },
            [&](folder_share::Shared shared) {
                dialog.sharing = false;
                dialog.share_results = std::move(shared.results);
                // The grants are loaded again even when some shares failed, because the others may
                // have been made. The automatic close is added only when every one succeeded.
                std::vector<task::Task<Message>> next{load_given_grants(state, dialog)};
                dialog.all_shared = all_shared(dialog.share_results);
                if (dialog.all_shared) {
                    next.push_back(task::after(kShareCloseDelay,
                                               folder_share_message(folder_share::AutoClose{})));
                }
                return started(task::batch(std::move(next)));
            },
            [&](folder_share::AutoClose) {
                // The timer cannot be called back, so the flag is checked when it fires. A dialog
                // opened in the meantime starts with all_shared false and is left open.
                if (dialog.all_shared) state.dialog.reset();
                return Update{};
            },
            [&](const folder_share::Revoke& revoke) {
                // The first press only marks the grant for confirmation; the cloud is asked in
                // ConfirmRevoke. Pressing Revoke on another grant moves the confirmation there.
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
                // Needs a marked grant, and the revoking flag stops a second press from sending
                // the same revoke twice.
                if (!dialog.revoke_confirm || dialog.revoking) return Update{};
                dialog.revoking = true;
                return started(components::cloud_call_task<Message>(
                    state.cloud, "map editor: revoke share",
                    [grant = *dialog.revoke_confirm](cloud_api::CloudApiClient client) {
                        return shares::client::shares_revoke(std::move(client), grant);
                    },
                    [](cloud_api::CloudResult<void> result) {
                        return folder_share_message(folder_share::Revoked{std::move(result)});
                    }));
            },
            [&](folder_share::Revoked revoked) {
                dialog.revoking = false;
                dialog.revoke_confirm.reset();
                // The list is not edited by hand after a success; the reload brings the remaining
                // grants.
                if (revoked.result) return started(load_given_grants(state, dialog));
                // The sentence given here is used only for a not-found answer; other errors keep
                // their own text.
                dialog.grants_notice = share_error_text(
                    revoked.result.error(), "Couldn't revoke \u2014 the grant may already "
                                            "be gone.");
                return Update{};
            },
        },
        std::move(message));
}

// Handles one message of the transfer dialog: choosing a friend, sending one offer, then closing
// after a short delay. Unlike folder sharing, it holds a single recipient, so a new choice
// replaces the old one.
Update transfer_step(State& state, TransferDialog& dialog, TransferMessage message) {
    using tarvex_platform::variant::Overloaded;
    return std::visit(
        Overloaded{
            [&](transfer::FriendsLoaded loaded) {
                dialog.friends = friends_state(std::move(loaded.friends));
                return Update{};
            },
            [&](transfer::FilterChanged changed) {
                dialog.filter = std::move(changed.text);
                return Update{};
            },
            [&](const transfer::ChooseFriend& chosen) {
                dialog.selected = chosen.user;
                return Update{};
            },
            [&](transfer::SendOffer) {
                // Requires a chosen friend and no offer under way. The flag is cleared only on
                // failure, so after a success the button stays without effect until the dialog
                // closes and no second offer goes out.
                if (!dialog.selected || dialog.sending) return Update{};
                dialog.sending = true;
                dialog.error.reset();
                // The dialog speaks of maps and folders, the cloud call of areas and atlases;
                // anything but a map is sent as an atlas.
                const cloud_api::TransferSubject subject =
                    dialog.target.kind == TransferTarget::Kind::Map
                        ? cloud_api::TransferSubject::Area
                        : cloud_api::TransferSubject::Atlas;
                return started(components::cloud_call_task<Message>(
                    state.cloud, "map editor: offer transfer",
                    [subject, id = dialog.target.id,
                     to = *dialog.selected](cloud_api::CloudApiClient client) {
                        return cloud_api::transfer_offer(std::move(client), subject, id, to);
                    },
                    [](cloud_api::CloudResult<cloud_api::TransferView> sent) {
                        // The dialog needs only success or failure, so the returned view is
                        // dropped. A default result counts as success and is overwritten when the
                        // call failed.
                        cloud_api::CloudResult<void> result;
                        if (!sent) result = std::unexpected(std::move(sent.error()));
                        return transfer_message(transfer::OfferSent{std::move(result)});
                    }));
            },
            [&](transfer::OfferSent sent) {
                if (!sent.result) {
                    // Lets the user try again, perhaps with another friend; the selection is kept.
                    dialog.sending = false;
                    dialog.error =
                        share_error_text(sent.result.error(),
                                         "You can only transfer something you own, to a current "
                                         "friend.");
                    return Update{};
                }
                dialog.sent = true;
                return started(
                    task::after(kTransferCloseDelay, transfer_message(transfer::AutoClose{})));
            },
            [&](transfer::AutoClose) {
                // Only a dialog whose offer went through is closed. A transfer dialog opened while
                // the timer ran has sent false and stays.
                if (dialog.sent) state.dialog.reset();
                return Update{};
            },
        },
        std::move(message));
}

} // namespace

// Turns a load result into what the dialog draws: the error's text, or the friends themselves,
// moved out of the result.
FriendsState friends_state(cloud_api::CloudResult<std::vector<FriendView>> loaded) {
    if (!loaded) return LoadFailed{cloud_api::cloud_error_text(loaded.error())};
    return std::move(*loaded);
}

task::Task<Message>
load_friends(const State& state,
             std::function<Message(cloud_api::CloudResult<std::vector<FriendView>>)> wrap) {
    return components::cloud_call_task<Message>(state.cloud, "map editor: list friends",
                                                cloud_api::friends_list, std::move(wrap));
}

// Makes the grants one after another in a single task and reports them together through wrap.
// There is one result per grant, in the same order, each with its label so the dialog can say whom
// it concerns.
task::Task<Message> create_grants(const State& state, std::vector<LabelledGrant> grants,
                                  std::function<Message(std::vector<ShareResult>)> wrap) {
    // The task owns the client and the grants it captures, so it does not reach back into state
    // while it runs.
    return task::perform(
        "map editor: share",
        [client = *state.cloud.client, grants = std::move(grants)] {
            std::vector<ShareResult> results;
            for (const LabelledGrant& grant : grants) {
                // A failure is recorded and the loop goes on. With three friends and the second
                // refused, the first and third are still shared and only the second result has an
                // error.
                auto made = tarvex_cloud::account::client::run_cloud_call(
                    shares::client::shares_create_grant(client, grant.request));
                results.push_back(
                    {.label = grant.label,
                     .error = made ? std::nullopt : std::optional(std::move(made.error()))});
            }
            return results;
        },
        std::move(wrap));
}

// True only when there is at least one result and none has an error. Without the empty test all_of
// would be true for no results, and a dialog that shared nothing would count as done.
bool all_shared(const std::vector<ShareResult>& results) {
    return !results.empty() &&
           std::ranges::all_of(results, [](const ShareResult& result) { return !result.error; });
}

// Callers supply the wording for not found, because what it means depends on the action; the rest
// goes through the common error text.
std::string share_error_text(const CloudError& error, std::string_view not_found) {
    if (error.is<CloudError::NotFoundOrNoAccess>()) return std::string(not_found);
    return cloud_api::cloud_error_text(error);
}

// The flags reserved for the folder's owner. The SetFlag branch asks this, while the Share branch
// masks the same two by name, so a new owner flag must be added in both places.
bool owner_only(ShareFlag flag) {
    return flag == ShareFlag::IncludeSecrets || flag == ShareFlag::MakeAdmin;
}

void set_share_flag(ShareFlags& flags, ShareFlag flag, bool ticked) {
    switch (flag) {
    case ShareFlag::CanEdit:
        flags.can_edit = ticked;
        return;
    case ShareFlag::CanReshare:
        flags.can_reshare = ticked;
        return;
    case ShareFlag::CanCopy:
        flags.can_copy = ticked;
        return;
    case ShareFlag::IncludeSecrets:
        flags.include_secrets = ticked;
        return;
    case ShareFlag::MakeAdmin:
        flags.make_admin = ticked;
        return;
    }
}

// Compares the host exactly, so it must be passed as build_server_disclosures stored it: trimmed
// and in lower case. An unknown host changes nothing.
void toggle_server_disclosure(std::vector<ServerDisclosure>& servers, std::string_view host,
                              bool disclosed) {
    const auto found = std::ranges::find(servers, host, &ServerDisclosure::name);
    if (found != servers.end()) found->disclosed = disclosed;
}

// Turns the server names of a scope into the distinct hosts behind them, ticked at first. The name
// field of each result holds the host, not the server entry's name. The order follows the sorted
// set of names.
std::vector<ServerDisclosure>
build_server_disclosures(const std::set<std::string>& scope,
                         const std::vector<tarvex_records::server_config::ServerEntry>& servers) {
    std::vector<ServerDisclosure> hosts;
    for (const std::string& name : scope) {
        const auto listed =
            std::ranges::find(servers, name, &tarvex_records::server_config::ServerEntry::name);
        // A scope may name a server that has no entry here; its host is unknown, so it is left
        // out.
        if (listed == servers.end()) continue;
        // Normalising before the duplicate test lets entries for one host share a line: Alt with "
        // HostA" and Main with "hosta" give the single line "hosta".
        std::string host = tarvex_platform::text::to_ascii_lowercase(
            tarvex_platform::text::trim_white_space(listed->config.host));
        if (std::ranges::find(hosts, host, &ServerDisclosure::name) != hosts.end()) continue;
        hosts.push_back({.name = std::move(host), .disclosed = true});
    }
    return hosts;
}

// Gives no value when nothing is ticked or there are no servers, so the request then carries no
// host hints rather than an empty list.
std::optional<std::vector<std::string>>
disclosed_hosts(const std::vector<ServerDisclosure>& servers) {
    std::vector<std::string> hosts;
    for (const ServerDisclosure& server : servers) {
        if (server.disclosed) hosts.push_back(server.name);
    }
    if (hosts.empty()) return std::nullopt;
    return hosts;
}

// Builds one request per ticked friend, in the order of the friends list, all with the same scope,
// flags and hints. A selected user who is not in that list gets none: friends A, B, C with B and D
// ticked give one request, for B.
std::vector<LabelledGrant>
build_share_grant_requests(const std::vector<FriendView>& friends, const std::set<UserId>& selected,
                           const shares::records::ShareScope& scope, const ShareFlags& flags,
                           const std::optional<std::vector<std::string>>& host_hints) {
    std::vector<LabelledGrant> grants;
    for (const FriendView& friend_view : friends) {
        if (!selected.contains(friend_view.user_id)) continue;
        grants.push_back({.label = friend_label(friend_view),
                          .request = {.grantee_id = friend_view.user_id,
                                      .scope = scope,
                                      .can_edit = flags.can_edit,
                                      .can_reshare = flags.can_reshare,
                                      .can_copy = flags.can_copy,
                                      .include_secrets = flags.include_secrets,
                                      .can_admin = flags.make_admin,
                                      .host_hints = host_hints}});
    }
    return grants;
}

// Takes the map's name from the loaded maps. When no maps are loaded or the area is not among
// them, the name stays empty and the target is still usable by its id.
TransferTarget transfer_target_of_area(const State& state, const AreaId& area) {
    TransferTarget target{.kind = TransferTarget::Kind::Map, .id = area, .name = {}};
    if (const auto* maps = editor_maps(state)) {
        const auto snapshot = maps->snapshot();
        if (const auto* found = snapshot->areas.get(area)) target.name = (*found)->name;
    }
    return target;
}

// The same for a folder, with the name looked up in the area list.
TransferTarget transfer_target_of_atlas(const State& state, const AtlasId& atlas) {
    TransferTarget target{.kind = TransferTarget::Kind::Folder, .id = atlas, .name = {}};
    const auto& folders = state.area_list.folders;
    const auto found = std::ranges::find(folders, atlas, &tarvex_cloud::map::AtlasListItem::id);
    if (found != folders.end()) target.name = found->name;
    return target;
}

// Replaces whatever dialog is open with a fresh one, with no friend chosen and nothing sent, and
// starts loading the friends.
Update open_transfer_dialog(State& state, TransferTarget target) {
    state.dialog = TransferDialog{.friends = Loading<FriendView>{},
                                  .filter = {},
                                  .error = std::nullopt,
                                  .target = std::move(target),
                                  .selected = std::nullopt,
                                  .sending = false,
                                  .sent = false};
    return started(load_friends(state, [](auto friends) {
        return transfer_message(transfer::FriendsLoaded{std::move(friends)});
    }));
}

Update transfer_dialog_update(State& state, TransferMessage message) {
    auto* dialog = open_sharing_dialog<TransferDialog>(state);
    if (dialog == nullptr) return {};
    return transfer_step(state, *dialog, std::move(message));
}

// Replaces the open dialog and starts two loads, friends and given grants, which may finish in
// either order because each fills its own field.
Update open_folder_share_dialog(State& state, const AtlasId& folder) {
    const auto& folders = state.area_list.folders;
    const auto found = std::ranges::find(folders, folder, &tarvex_cloud::map::AtlasListItem::id);
    const tarvex_records::map_keys::ScopeTarget scope{
        .kind = tarvex_records::map_keys::ScopeTarget::Kind::Atlas, .id = folder};
    // A folder missing from the area list gets a general name and counts as not owned, so the
    // owner flags stay out of reach. The host lines come from the servers the folder is scoped to.
    state.dialog = FolderShareDialog{
        .friends = Loading<FriendView>{},
        .grants = Loading<shares::records::ShareGrant>{},
        .folder_name = found == folders.end() ? std::string("this folder") : found->name,
        .filter = {},
        .share_results = {},
        .servers = build_server_disclosures(
            tarvex_records::map_keys::scope_servers(state.map_scopes, scope), state.servers),
        .grants_notice = std::nullopt,
        .selected = {},
        .folder_id = folder,
        .flags = {},
        .is_owner = found != folders.end() && found->is_owner,
        .sharing = false,
        .all_shared = false,
        .revoke_confirm = std::nullopt,
        .revoking = false,
        .grant_requests = {}};
    std::vector<task::Task<Message>> loads;
    loads.push_back(load_friends(state, [](auto friends) {
        return folder_share_message(folder_share::FriendsLoaded{std::move(friends)});
    }));
    // Must follow the assignment above: the request number has to be taken from the dialog stored
    // in state, which is the one that will check the reply.
    loads.push_back(load_given_grants(state, std::get<FolderShareDialog>(*state.dialog)));
    return started(task::batch(std::move(loads)));
}

Update folder_share_dialog_update(State& state, FolderShareMessage message) {
    auto* dialog = open_sharing_dialog<FolderShareDialog>(state);
    if (dialog == nullptr) return {};
    return folder_share_step(state, *dialog, std::move(message));
}

} // namespace tarvex_ui::windows::map_editor::dialogs
