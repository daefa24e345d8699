/*
 * Declares all that can happen to the social panel as one variant: the user's actions and the
 * answers to service calls. Actions carry an id or a text where they need one; answers carry a
 * `Result` and the generation of the panel that asked. The four list loads add a sequence number,
 * which tells repeated loads of one panel apart.
 */
#pragma once

#include "lists/row_list.hpp"
#include "windows/settings/social/state.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarvex_ui::windows::settings::social {

// `Result<void>` has no value on success, so an answer holding one says only whether the call went
// through.
template <typename T> using Result = cloud::CloudResult<T>;

/// Which panel and which load an answer is for.
struct LoadStamp {
    // Names the panel. Answers that load no list carry this number alone.
    std::uint64_t generation = 0;
    // Names the load: stamps {3, 7} and {3, 8} belong to one panel but to different loads.
    std::uint64_t sequence = 0;
};

/// The ways an ownership offer is answered.
enum class TransferAction : std::uint8_t { Accept, Decline, Cancel };

struct Refresh {};
struct FriendsLoaded {
    LoadStamp stamp;
    Result<std::vector<cloud_api::FriendView>> result;
};
// One load brings both directions; the incoming and the outgoing rows go by the same
// `List::Requests` load.
struct RequestsLoaded {
    LoadStamp stamp;
    Result<cloud_api::FriendRequests> result;
};
struct BlocksLoaded {
    LoadStamp stamp;
    Result<std::vector<cloud_api::BlockView>> result;
};
struct NicknameChanged {
    std::string text;
};
struct SendRequest {};
struct RequestLookupDone {
    std::uint64_t generation = 0;
    Result<cloud_api::UserRef> result;
};
struct RequestSent {
    std::uint64_t generation = 0;
    Result<void> result;
};
// A request is identified by the user it concerns; it has no id of its own here.
struct AcceptRequest {
    cloud_api::Uuid user_id;
};
struct RequestAccepted {
    std::uint64_t generation = 0;
    Result<void> result;
    /// Whose request it was.
    cloud_api::Uuid user_id{};
};
struct DeleteRequest {
    cloud_api::Uuid user_id;
};
struct RequestDeleted {
    std::uint64_t generation = 0;
    Result<void> result;
};
using TransferLists =
    std::pair<std::vector<cloud_api::TransferView>, std::vector<cloud_api::TransferView>>;
// Both halves of the pair have the same type, so the compiler would not notice them swapped.
struct TransfersLoaded {
    LoadStamp stamp;
    /// Received first, offered second.
    Result<TransferLists> result;
};
struct AcceptTransfer {
    cloud_api::Uuid id;
};
struct DeclineTransfer {
    cloud_api::Uuid id;
};
struct CancelTransfer {
    cloud_api::Uuid id;
};
// One answer type serves accepting, declining and cancelling; `action` and `id` say which call it
// settles, and on which offer.
struct TransferActionDone {
    std::uint64_t generation = 0;
    // An answer built without this field reads as an acceptance, so the other two actions have to
    // set it.
    TransferAction action = TransferAction::Accept;
    cloud_api::Uuid id;
    Result<void> result;
};
struct Unfriend {
    cloud_api::Uuid user_id;
};
struct ConfirmUnfriend {
    cloud_api::Uuid user_id;
};
struct KeepFriend {};
struct Unfriended {
    std::uint64_t generation = 0;
    Result<void> result;
};
struct BlockNicknameChanged {
    std::string text;
};
// `Block`, `ConfirmBlock` and `CancelBlock` name no user; whom they concern has to come from the
// panel's state, whereas `Unblock` carries the id.
struct Block {};
struct ConfirmBlock {};
struct CancelBlock {};
struct BlockLookupDone {
    std::uint64_t generation = 0;
    Result<cloud_api::UserRef> result;
};
struct Blocked {
    std::uint64_t generation = 0;
    Result<void> result;
};
struct Unblock {
    cloud_api::Uuid user_id;
};
struct Unblocked {
    std::uint64_t generation = 0;
    Result<void> result;
};
/// The lists scrolled, or laid out at a new size.
struct ListScrolled {
    tarvex_toolkit::lists::ListEvent event;
};

using SocialMessage =
    std::variant<Refresh, FriendsLoaded, RequestsLoaded, BlocksLoaded, NicknameChanged, SendRequest,
                 RequestLookupDone, RequestSent, AcceptRequest, RequestAccepted, DeleteRequest,
                 RequestDeleted, TransfersLoaded, AcceptTransfer, DeclineTransfer, CancelTransfer,
                 TransferActionDone, Unfriend, ConfirmUnfriend, KeepFriend, Unfriended,
                 BlockNicknameChanged, Block, ConfirmBlock, CancelBlock, BlockLookupDone, Blocked,
                 Unblock, Unblocked, ListScrolled>;
using Message = SocialMessage;

/// Whether `message` is an answer for `panel` in which the service rejected the session
/// itself (signed out elsewhere, revoked, expired): the program is then signed out here too.
[[nodiscard]] bool session_rejected(const SocialPanel& panel, const SocialMessage& message);

} // namespace tarvex_ui::windows::settings::social
