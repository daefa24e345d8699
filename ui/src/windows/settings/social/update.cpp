/*
 * Runs the panel as a state machine: `social_panel_update` takes one message, changes the panel
 * and returns the task to run next, or an empty one. Answers bear the generation they were started
 * under, and those of an earlier panel are dropped; loads are also ordered by sequence number, so
 * an older list does not replace a newer one. Sending a request and blocking take two calls, a
 * look-up and then the action, with `busy` set from the first to the end of the second. Lists are
 * not edited in place: a successful action reloads them.
 */
#include "windows/settings/social/update.hpp"

#include "components/cloud_call/cloud_call.hpp"
#include "text/utf8.hpp"
#include "variant/overloaded.hpp"
#include "windows/settings/show_failure.hpp"
#include "windows/settings/social/tasks.hpp"

#include <algorithm>
#include <utility>

namespace tarvex_ui::windows::settings::social {
namespace {

using E = cloud::CloudError;

constexpr std::string_view kNoSuchUser = "No user with that nickname.";
constexpr std::string_view kEnterNickname = "Enter a nickname.";
constexpr std::string_view kRequestGone = "That request is no longer open.";

std::string trimmed(std::string_view text) {
    return std::string(tarvex_platform::text::trim_white_space(text));
}

bool not_found(const E& error) { return error.is<E::NotFoundOrNoAccess>(); }

// The enumerator's value is the index into `loads`, so a new `List` entry needs `kListCount`
// raised with it.
ListLoads& loads_of(SocialPanel& panel, List list) {
    return panel.loads[static_cast<std::size_t>(list)];
}

// Must be paired with one task whose answer reaches `fresh_load`, or `running` stays raised. The
// four lists share one counter, raised before use: the first reload hands out 1 to 4, the next 5
// to 8, so any number is above the initial `applied` of 0.
LoadStamp start_load(SocialPanel& panel, List list) {
    ++loads_of(panel, list).running;
    return {.generation = panel.generation, .sequence = ++panel.load_sequence};
}

// Whether a load's answer is to be stored: one of this panel's, newer than the one stored.
// Counts the load as answered either way.
bool fresh_load(SocialPanel& panel, List list, const LoadStamp& stamp) {
    // Leaves before touching `running`: a reset panel counts from zero, and an earlier panel's
    // load was not counted in it.
    if (stamp.generation != panel.generation) return false;
    ListLoads& loads = loads_of(panel, list);
    if (loads.running > 0) --loads.running;
    // With friends loads 1 and 5 under way, answer 5 arriving first sets `applied` to 5; answer 1
    // then lowers `running` to 0 but is dropped, as 1 < 5.
    if (stamp.sequence < loads.applied) return false;
    loads.applied = stamp.sequence;
    return true;
}

// Stores a load's value through `store`, or shows its error and leaves the old list in place.
// `fresh_load` has already recorded the sequence number by then, so after a failed newer load an
// older success arriving late is dropped too.
template <typename T, typename Store>
void loaded(SocialPanel& panel, List list, const LoadStamp& stamp, Result<T>& result, Store store) {
    if (!fresh_load(panel, list, stamp)) return;
    ++panel.lists_revision;
    if (result) {
        store(std::move(*result));
    } else {
        social_panel_show_error(panel, result.error());
    }
}

// A look-up's failure: nobody by that name, or the error itself.
void lookup_failed(SocialPanel& panel, const E& error) {
    // The chain ends here, as no second call follows. With `busy` left set, `send_request` and
    // `block` would return at once from then on.
    panel.busy.reset();
    if (not_found(error)) {
        panel.error = std::string(kNoSuchUser);
    } else {
        social_panel_show_error(panel, error);
    }
}

// An action's answer: a reload on success (and on not-found where `gone_is_done`), the error
// otherwise.
Task action_done(SocialPanel& panel, const Result<void>& result, bool gone_is_done) {
    // The success test comes first because `error()` may be read only on a failure.
    if (result || (gone_is_done && not_found(result.error()))) return social_panel_reload(panel);
    social_panel_show_error(panel, result.error());
    return {};
}

// Starts the request chain: the look-up now, the request itself once `RequestLookupDone` brings
// the user's id. While either chain is under way it does nothing, not even clear the texts.
Task send_request(SocialPanel& panel) {
    if (panel.busy) return {};
    social_panel_clear_texts(panel);
    std::string nickname = trimmed(panel.nickname_input);
    if (nickname.empty()) {
        panel.error = std::string(kEnterNickname);
        return {};
    }
    // Stays set across both calls; `lookup_failed` or `chain_ended` clears it.
    panel.busy = kSendingRequest;
    return task_lookup_user_for_request(panel.cloud, panel.generation, std::move(nickname));
}

// The end of a two-step chain: on success its input emptied, on failure the error shown.
bool chain_ended(SocialPanel& panel, const Result<void>& result, std::string& input) {
    panel.busy.reset();
    if (!result) {
        social_panel_show_error(panel, result.error());
        return false;
    }
    input.clear();
    return true;
}

Task request_sent(SocialPanel& panel, const Result<void>& result) {
    if (!chain_ended(panel, result, panel.nickname_input)) return {};
    // The notice outlasts the reload, which leaves both texts alone. Only the requests are loaded
    // again, since a request just sent changes no other list.
    panel.notice = "Request sent.";
    return social_panel_reload_requests(panel);
}

// Makes no call: it only opens the confirmation, and only for a nickname that is not blank after
// trimming.
void block(SocialPanel& panel) {
    if (panel.busy) return;
    social_panel_clear_texts(panel);
    if (trimmed(panel.block_nickname_input).empty()) {
        panel.error = std::string(kEnterNickname);
    } else {
        panel.confirm_block = true;
    }
}

Task confirm_block(SocialPanel& panel) {
    // Closed before the `busy` test, so the confirmation goes away even when nothing is started.
    panel.confirm_block = false;
    if (panel.busy) return {};
    social_panel_clear_texts(panel);
    // Read from the input again, since `block` stored no name; if the input was emptied meanwhile,
    // nothing is sent.
    std::string nickname = trimmed(panel.block_nickname_input);
    if (nickname.empty()) return {};
    panel.busy = kBlocking;
    return task_lookup_user_for_block(panel.cloud, panel.generation, std::move(nickname));
}

Task blocked(SocialPanel& panel, const Result<void>& result) {
    if (!chain_ended(panel, result, panel.block_nickname_input)) return {};
    // All lists reload, because a block also removes a friendship and ends sharing.
    return social_panel_reload(panel);
}

// Only the confirmation on show acts: a second "Confirm" queued behind the first finds it
// closed.
Task confirm_unfriend(SocialPanel& panel, const cloud_api::Uuid& user) {
    // An empty optional is unequal to any id, so this one test covers both a closed confirmation
    // and one open for another friend.
    if (panel.confirm_unfriend != user) return {};
    panel.confirm_unfriend.reset();
    social_panel_clear_texts(panel);
    return task_unfriend(panel.cloud, panel.generation, user);
}

// An accept of `id` unless one is on its way: a second answer would read as the first's
// failure.
template <typename MakeTask>
Task accept_once(SocialPanel& panel, std::set<cloud_api::Uuid>& on_its_way,
                 const cloud_api::Uuid& id, MakeTask make_task) {
    if (on_its_way.contains(id)) return {};
    social_panel_clear_texts(panel);
    // Entered before the task is handed out, so the next accept message already finds it. The id
    // leaves the set when the answer arrives, whether it succeeded or failed.
    on_its_way.insert(id);
    return make_task(panel.cloud, panel.generation, id);
}

// A request withdrawn or answered elsewhere meanwhile: the lists reload either way, and the
// accept says it did not happen, as no friend comes of it.
Task request_answered(SocialPanel& panel, const RequestAccepted& done) {
    // Erased first, on every path, so that an accept that failed can be tried again.
    panel.accepting_requests.erase(done.user_id);
    if (!done.result && not_found(done.result.error())) {
        Task reload = social_panel_reload(panel);
        panel.error = std::string(kRequestGone);
        return reload;
    }
    return action_done(panel, done.result, /*gone_is_done=*/false);
}

// An offer gone meanwhile: the lists reload either way, and an accept says it did not
// happen, as the map stays the offerer's.
Task transfer_answered(SocialPanel& panel, const TransferActionDone& done) {
    if (done.action == TransferAction::Accept) panel.accepting.erase(done.id);
    // Only an accept is caught here; a decline or a cancel of an offer that is gone falls through
    // to `action_done`, where `gone_is_done` turns it into a plain reload.
    if (!done.result && not_found(done.result.error()) && done.action == TransferAction::Accept) {
        Task reload = social_panel_reload(panel);
        social_panel_show_error(panel, done.result.error());
        return reload;
    }
    return action_done(panel, done.result, /*gone_is_done=*/true);
}

void list_scrolled(SocialPanel& panel, const tarvex_toolkit::lists::ListEvent& event) {
    namespace lists = tarvex_toolkit::lists;
    // The width is stored before the rows are asked for, because the number of lines a
    // confirmation's warning wraps to, and so the layout scrolled against, depends on it. A
    // negative width becomes 0.
    if (const auto* resized = std::get_if<lists::list_event::Resized>(&event)) {
        panel.list_width = std::max(0.0F, resized->size.width);
    }
    const lists::RowLayout& layout = *panel_rows(panel)->layout;
    // Lists that shrank since the last scroll start from where the list now ends.
    panel.scroll = lists::scrolled(lists::clamped(panel.scroll, layout), event, layout);
}

// A one-step action: the texts cleared, then its task.
template <typename MakeTask>
Task one_step(SocialPanel& panel, MakeTask make_task, const cloud_api::Uuid& id) {
    social_panel_clear_texts(panel);
    return make_task(panel.cloud, panel.generation, id);
}

template <typename T> bool current(const SocialPanel& panel, const T& answer) {
    return answer.generation == panel.generation;
}

// The failure an answer carries, none for a success or a user's message.
template <typename T> const E* failure(const T& message) {
    // Decided at compile time for each message type: one without a `result` yields null. The
    // pointer refers into `message` and is good only as long as that is.
    if constexpr (requires { message.result.has_value(); }) {
        if (!message.result) return &message.result.error();
    }
    return nullptr;
}

// Loads keep the generation inside their stamp, actions directly. The 0 for other messages is not
// compared in `session_rejected`, which tests for a failure first.
template <typename T> std::uint64_t generation_of(const T& message) {
    if constexpr (requires { message.stamp; }) {
        return message.stamp.generation;
    } else if constexpr (requires { message.generation; }) {
        return message.generation;
    } else {
        return 0;
    }
}

} // namespace

SocialPanel make_state(cloud::CloudAccountHandle cloud) {
    SocialPanel panel;
    // Read before the next line moves `cloud` away.
    panel.account = cloud.account.load();
    panel.cloud = std::move(cloud);
    return panel;
}

SocialPanel reset_panel(const SocialPanel& before) {
    SocialPanel panel;
    panel.cloud = before.cloud;
    panel.account = before.account;
    // Sets this panel apart from answers still on their way: after a reset from 3 to 4, a message
    // bearing 3 is dropped. Inputs, lists, texts and load counters start afresh.
    panel.generation = before.generation + 1;
    return panel;
}

// Whether `message` says that the service no longer accepts the session. Changes nothing, and
// ignores answers from an earlier generation, which may concern a session already replaced.
bool session_rejected(const SocialPanel& panel, const SocialMessage& message) {
    return std::visit(
        [&](const auto& answer) {
            const E* error = failure(answer);
            return error != nullptr && generation_of(answer) == panel.generation &&
                   components::is_rejected_session(*error);
        },
        message);
}

void social_panel_clear_texts(SocialPanel& panel) {
    panel.error.reset();
    panel.notice.reset();
}

void social_panel_show_error(SocialPanel& panel, const E& error) {
    // Kept as a flag instead of a text; it stays up until the next full reload, which lets the new
    // answers decide again.
    if (error.is<E::EmailNotVerified>()) {
        panel.email_unverified = true;
        return;
    }
    panel.error = settings_error_text(error);
}

// Loads all four lists anew while the old ones stay on show. Open confirmations are closed, as the
// lists they were asked about are about to change. The revision is raised here too, because
// `social_panel_open` calls this outside the update.
Task social_panel_reload(SocialPanel& panel) {
    ++panel.revision;
    panel.confirm_unfriend.reset();
    panel.confirm_block = false;
    panel.email_unverified = false;
    const LoadStamp friends = start_load(panel, List::Friends);
    const LoadStamp requests = start_load(panel, List::Requests);
    const LoadStamp transfers = start_load(panel, List::Transfers);
    const LoadStamp blocks = start_load(panel, List::Blocks);
    return tarvex_toolkit::task::batch<SocialMessage>(
        {task_fetch_friends(panel.cloud, friends),
         task_fetch_friend_requests(panel.cloud, requests),
         task_fetch_transfers(panel.cloud, transfers), task_fetch_blocks(panel.cloud, blocks)});
}

// Unlike the full reload, this keeps open confirmations and the unverified e-mail flag.
Task social_panel_reload_requests(SocialPanel& panel) {
    ++panel.revision;
    return task_fetch_friend_requests(panel.cloud, start_load(panel, List::Requests));
}

Task social_panel_open(SocialPanel& panel) {
    // `account` must be set, as it is read without a test. Without a verified e-mail no call is
    // made.
    if (!panel.account->email_verified) return {};
    // The friends stand for all lists here. A failed first load leaves them absent, so opening the
    // panel again tries once more.
    if (panel.friends && !panel.email_unverified) return {};
    return social_panel_reload(panel);
}

Task social_panel_update(SocialPanel& panel, SocialMessage message) {
    using tarvex_platform::variant::Overloaded;
    ++panel.revision;
    const bool stale = std::visit(
        [&](const auto& answer) {
            // Only messages with a `generation` of their own are judged here. Loads carry it in
            // their stamp and pass on to `fresh_load`; the user's messages have none and always
            // count.
            if constexpr (requires { answer.generation; }) return !current(panel, answer);
            return false;
        },
        message);
    if (stale) return {};
    // The handlers take their message by reference to move lists and texts out of it. They must
    // all return the same type, hence the explicit empty `Task()`.
    return std::visit(
        Overloaded{
            [&](Refresh&) { return social_panel_reload(panel); },
            [&](FriendsLoaded& answer) {
                loaded(panel, List::Friends, answer.stamp, answer.result,
                       [&](auto list) { panel.friends = std::move(list); });
                return Task();
            },
            [&](RequestsLoaded& answer) {
                loaded(panel, List::Requests, answer.stamp, answer.result,
                       [&](cloud_api::FriendRequests requests) {
                           panel.incoming_requests = std::move(requests.incoming);
                           panel.outgoing_requests = std::move(requests.outgoing);
                       });
                return Task();
            },
            [&](BlocksLoaded& answer) {
                loaded(panel, List::Blocks, answer.stamp, answer.result,
                       [&](auto list) { panel.blocks = std::move(list); });
                return Task();
            },
            [&](TransfersLoaded& answer) {
                loaded(panel, List::Transfers, answer.stamp, answer.result,
                       [&](TransferLists lists) {
                           panel.transfers_received = std::move(lists.first);
                           panel.transfers_offered = std::move(lists.second);
                       });
                return Task();
            },
            [&](NicknameChanged& changed) {
                panel.nickname_input = std::move(changed.text);
                return Task();
            },
            [&](SendRequest&) { return send_request(panel); },
            [&](RequestLookupDone& answer) {
                if (!answer.result) {
                    lookup_failed(panel, answer.result.error());
                    return Task();
                }
                // The second step of the chain, so `busy` is left as it is. The panel's generation
                // equals the answer's here, as stale answers were turned away above.
                return task_send_friend_request(panel.cloud, panel.generation,
                                                answer.result->user_id);
            },
            [&](RequestSent& answer) { return request_sent(panel, answer.result); },
            [&](AcceptRequest& accept) {
                return accept_once(panel, panel.accepting_requests, accept.user_id,
                                   task_accept_friend_request);
            },
            [&](RequestAccepted& answer) { return request_answered(panel, answer); },
            [&](DeleteRequest& remove) {
                return one_step(panel, task_delete_friend_request, remove.user_id);
            },
            [&](RequestDeleted& answer) {
                return action_done(panel, answer.result, /*gone_is_done=*/false);
            },
            [&](AcceptTransfer& accept) {
                return accept_once(panel, panel.accepting, accept.id, task_accept_transfer);
            },
            [&](DeclineTransfer& decline) {
                return one_step(panel, task_decline_transfer, decline.id);
            },
            [&](CancelTransfer& cancel) {
                return one_step(panel, task_cancel_transfer, cancel.id);
            },
            [&](TransferActionDone& answer) { return transfer_answered(panel, answer); },
            [&](Unfriend& unfriend) {
                // One confirmation at a time: asking for another friend replaces the one on show.
                panel.confirm_unfriend = unfriend.user_id;
                return Task();
            },
            [&](ConfirmUnfriend& confirm) { return confirm_unfriend(panel, confirm.user_id); },
            [&](KeepFriend&) {
                panel.confirm_unfriend.reset();
                return Task();
            },
            [&](Unfriended& answer) {
                return action_done(panel, answer.result, /*gone_is_done=*/false);
            },
            [&](BlockNicknameChanged& changed) {
                panel.block_nickname_input = std::move(changed.text);
                return Task();
            },
            [&](Block&) {
                block(panel);
                return Task();
            },
            [&](ConfirmBlock&) { return confirm_block(panel); },
            [&](CancelBlock&) {
                panel.confirm_block = false;
                return Task();
            },
            [&](BlockLookupDone& answer) {
                if (!answer.result) {
                    lookup_failed(panel, answer.result.error());
                    return Task();
                }
                return task_block_user(panel.cloud, panel.generation, answer.result->user_id);
            },
            [&](Blocked& answer) { return blocked(panel, answer.result); },
            [&](Unblock& unblock) { return one_step(panel, task_unblock_user, unblock.user_id); },
            [&](Unblocked& answer) {
                return action_done(panel, answer.result, /*gone_is_done=*/false);
            },
            [&](ListScrolled& scrolled) {
                list_scrolled(panel, scrolled.event);
                return Task();
            },
        },
        message);
}

} // namespace tarvex_ui::windows::settings::social
