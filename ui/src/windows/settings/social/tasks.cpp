/*
 * Turns each cloud call of the panel into a task that ends in one `SocialMessage`. Templates carry
 * the shared patterns, and the public functions mostly pick a template, a message type and a
 * client operation. Nothing here touches the panel: the generation or stamp is captured by value
 * when the task is made and comes back in the message, where the update compares it with the panel
 * as it is by then.
 */
#include "windows/settings/social/tasks.hpp"

#include "cloud_api/account_client.hpp"
#include "components/cloud_call/cloud_call.hpp"
#include "components/share_picker/tasks.hpp"

#include <utility>

namespace tarvex_ui::windows::settings::social {
namespace {

// A load of one list: `call` on the worker, its result in a `Loaded` under `stamp`.
template <typename Loaded, typename Call>
Task load(const cloud::CloudAccountHandle& cloud, std::string name, LoadStamp stamp, Call call) {
    // The result stays `auto` because each list answers with a type of its own. A failure travels
    // in the same message, so the update can count the load as answered either way.
    return components::cloud_call_task<SocialMessage>(
        cloud, std::move(name), std::move(call), [stamp](auto result) {
            return SocialMessage(Loaded{stamp, std::move(result)});
        });
}

// An action on one id: `operation(client, id)` on the worker, its result in a `Done`.
template <typename Done, typename Operation>
Task act(const cloud::CloudAccountHandle& cloud, std::string name, std::uint64_t generation,
         cloud_api::Uuid id, Operation operation) {
    // Both lambdas own copies of what they need, since the task may outlive the caller's
    // arguments. The `Done` message holds no id, so this suits only actions whose answer needs
    // none.
    return components::cloud_call_task<SocialMessage>(
        cloud, std::move(name),
        [id, operation](const cloud_api::CloudApiClient& client) { return operation(client, id); },
        [generation](Result<void> result) {
            return SocialMessage(Done{generation, std::move(result)});
        });
}

// The first step of a two-step chain: finds the user a nickname belongs to. The update reads
// `user_id` from the answer and starts the second step itself. The nickname is sent as given, so
// the caller trims it and refuses an empty one beforehand.
template <typename Done>
Task lookup(const cloud::CloudAccountHandle& cloud, std::string name, std::uint64_t generation,
            std::string nickname) {
    return components::cloud_call_task<SocialMessage>(
        cloud, std::move(name),
        [nickname = std::move(nickname)](const cloud_api::CloudApiClient& client) {
            return cloud_api::users_lookup(client, nickname);
        },
        [generation](Result<cloud_api::UserRef> result) {
            return SocialMessage(Done{generation, std::move(result)});
        });
}

// A transfer answer that says which action and which offer it is for; an accepted offer's
// record is not kept.
template <typename Operation>
Task answer_transfer(const cloud::CloudAccountHandle& cloud, std::string name,
                     std::uint64_t generation, TransferAction action, cloud_api::Uuid transfer,
                     Operation operation) {
    return components::cloud_call_task<SocialMessage>(
        cloud, std::move(name),
        [transfer, operation](const cloud_api::CloudApiClient& client) {
            return operation(client, transfer);
        },
        [generation, action, transfer](auto result) {
            // A default `Result<void>` is a success, so only a failure has to be carried over.
            // Dropping the value lets operations with different answers share one message type.
            Result<void> done;
            if (!result) done = std::unexpected(std::move(result.error()));
            return SocialMessage(TransferActionDone{generation, action, transfer, std::move(done)});
        });
}

// One load made of two calls in turn, so that both directions arrive under one stamp and are
// stored together or not at all. The client is taken by value because the coroutine's frame must
// own it: a reference could dangle while the coroutine is suspended.
cloud_api::CloudTask<TransferLists> both_transfer_lists(cloud_api::CloudApiClient client) {
    // Copied before the first call moves `client` away.
    cloud_api::CloudApiClient second = client;
    auto received = co_await cloud_api::transfers_list(std::move(client),
                                                       cloud_api::TransferDirection::Received);
    if (!received) co_return std::unexpected(std::move(received.error()));
    auto offered = co_await cloud_api::transfers_list(std::move(second),
                                                      cloud_api::TransferDirection::Offered);
    if (!offered) co_return std::unexpected(std::move(offered.error()));
    // The order counts: the update takes `first` for the received offers and `second` for the
    // offered ones.
    co_return TransferLists{std::move(*received), std::move(*offered)};
}

} // namespace

// The friend list is the one the share pickers load.
Task task_fetch_friends(const cloud::CloudAccountHandle& cloud, LoadStamp stamp) {
    // The picker's task answers with its own message type, so the answer is mapped to this panel's
    // and given the stamp, by which the update tells a late answer from a newer one.
    return components::share_picker::list_friends(cloud, "task_fetch_friends")
        .map([stamp](components::share_picker::FriendsLoaded loaded) {
            return SocialMessage(FriendsLoaded{stamp, std::move(loaded.friends)});
        });
}

Task task_fetch_friend_requests(const cloud::CloudAccountHandle& cloud, LoadStamp stamp) {
    return load<RequestsLoaded>(cloud, "task_fetch_friend_requests", stamp,
                                cloud_api::friend_requests_list);
}

Task task_fetch_transfers(const cloud::CloudAccountHandle& cloud, LoadStamp stamp) {
    return load<TransfersLoaded>(cloud, "task_fetch_transfers", stamp, both_transfer_lists);
}

Task task_fetch_blocks(const cloud::CloudAccountHandle& cloud, LoadStamp stamp) {
    return load<BlocksLoaded>(cloud, "task_fetch_blocks", stamp, cloud_api::blocks_list);
}

Task task_lookup_user_for_request(const cloud::CloudAccountHandle& cloud, std::uint64_t generation,
                                  std::string nickname) {
    return lookup<RequestLookupDone>(cloud, "task_lookup_user_for_request", generation,
                                     std::move(nickname));
}

Task task_send_friend_request(const cloud::CloudAccountHandle& cloud, std::uint64_t generation,
                              cloud_api::Uuid user) {
    return act<RequestSent>(cloud, "task_send_friend_request", generation, user,
                            cloud_api::friend_requests_send);
}

Task task_accept_friend_request(const cloud::CloudAccountHandle& cloud, std::uint64_t generation,
                                cloud_api::Uuid user) {
    // Not made through `act`, because the answer must name the sender even on failure: the update
    // erases that id from `accepting_requests`, and an id left there would keep later accepts for
    // the same sender from starting.
    return components::cloud_call_task<SocialMessage>(
        cloud, "task_accept_friend_request",
        [user](const cloud_api::CloudApiClient& client) {
            return cloud_api::friend_requests_accept(client, user);
        },
        [generation, user](Result<void> result) {
            return SocialMessage(RequestAccepted{generation, std::move(result), user});
        });
}

Task task_delete_friend_request(const cloud::CloudAccountHandle& cloud, std::uint64_t generation,
                                cloud_api::Uuid user) {
    return act<RequestDeleted>(cloud, "task_delete_friend_request", generation, user,
                               cloud_api::friend_requests_delete);
}

Task task_unfriend(const cloud::CloudAccountHandle& cloud, std::uint64_t generation,
                   cloud_api::Uuid user) {
    return act<Unfriended>(cloud, "task_unfriend", generation, user, cloud_api::friends_remove);
}

Task task_lookup_user_for_block(const cloud::CloudAccountHandle& cloud, std::uint64_t generation,
                                std::string nickname) {
    return lookup<BlockLookupDone>(cloud, "task_lookup_user_for_block", generation,
                                   std::move(nickname));
}

// The second step of the chain begun by `task_lookup_user_for_block`; the panel's `busy` stays set
// until this answer arrives.
Task task_block_user(const cloud::CloudAccountHandle& cloud, std::uint64_t generation,
                     cloud_api::Uuid user) {
    return act<Blocked>(cloud, "task_block_user", generation, user, cloud_api::blocks_add);
}

Task task_unblock_user(const cloud::CloudAccountHandle& cloud, std::uint64_t generation,
                       cloud_api::Uuid user) {
    return act<Unblocked>(cloud, "task_unblock_user", generation, user, cloud_api::blocks_remove);
}

Task task_accept_transfer(const cloud::CloudAccountHandle& cloud, std::uint64_t generation,
                          cloud_api::Uuid transfer) {
    // The action goes along because an offer that is gone is an error for an accept, but counts as
    // done for a decline or a cancel.
    return answer_transfer(cloud, "task_accept_transfer", generation, TransferAction::Accept,
                           transfer, cloud_api::transfers_accept);
}

Task task_decline_transfer(const cloud::CloudAccountHandle& cloud, std::uint64_t generation,
                           cloud_api::Uuid transfer) {
    return answer_transfer(cloud, "task_decline_transfer", generation, TransferAction::Decline,
                           transfer, cloud_api::transfers_decline);
}

Task task_cancel_transfer(const cloud::CloudAccountHandle& cloud, std::uint64_t generation,
                          cloud_api::Uuid transfer) {
    return answer_transfer(cloud, "task_cancel_transfer", generation, TransferAction::Cancel,
                           transfer, cloud_api::transfers_cancel);
}

} // namespace tarvex_ui::windows::settings::social
