#pragma once

#include "task/task.hpp"
#include "windows/settings/social/message.hpp"

#include <string>

/// The panel's cloud calls, one task each, each answering with one message. A load carries
/// the panel's generation and its sequence number, an action the generation.
namespace tarvex_ui::windows::settings::social {

using Task = tarvex_toolkit::task::Task<SocialMessage>;

/// Answers `FriendsLoaded`.
[[nodiscard]] Task task_fetch_friends(const cloud::CloudAccountHandle& cloud, LoadStamp stamp);
/// Answers `RequestsLoaded`.
[[nodiscard]] Task task_fetch_friend_requests(const cloud::CloudAccountHandle& cloud,
                                              LoadStamp stamp);
/// The received offers, then the offered ones, which are not asked for once the first fails;
/// answers `TransfersLoaded`.
[[nodiscard]] Task task_fetch_transfers(const cloud::CloudAccountHandle& cloud, LoadStamp stamp);
/// Answers `BlocksLoaded`.
[[nodiscard]] Task task_fetch_blocks(const cloud::CloudAccountHandle& cloud, LoadStamp stamp);

/// Answers `RequestLookupDone`.
[[nodiscard]] Task task_lookup_user_for_request(const cloud::CloudAccountHandle& cloud,
                                                std::uint64_t generation, std::string nickname);
/// Answers `RequestSent`.
[[nodiscard]] Task task_send_friend_request(const cloud::CloudAccountHandle& cloud,
                                            std::uint64_t generation, cloud_api::Uuid user);
/// Answers `RequestAccepted`.
[[nodiscard]] Task task_accept_friend_request(const cloud::CloudAccountHandle& cloud,
                                              std::uint64_t generation, cloud_api::Uuid user);
/// Declines an incoming request or withdraws an outgoing one; answers `RequestDeleted`.
[[nodiscard]] Task task_delete_friend_request(const cloud::CloudAccountHandle& cloud,
                                              std::uint64_t generation, cloud_api::Uuid user);
/// Answers `Unfriended`.
[[nodiscard]] Task task_unfriend(const cloud::CloudAccountHandle& cloud, std::uint64_t generation,
                                 cloud_api::Uuid user);
/// Answers `BlockLookupDone`.
[[nodiscard]] Task task_lookup_user_for_block(const cloud::CloudAccountHandle& cloud,
                                              std::uint64_t generation, std::string nickname);
/// Answers `Blocked`.
[[nodiscard]] Task task_block_user(const cloud::CloudAccountHandle& cloud, std::uint64_t generation,
                                   cloud_api::Uuid user);
/// Answers `Unblocked`.
[[nodiscard]] Task task_unblock_user(const cloud::CloudAccountHandle& cloud,
                                     std::uint64_t generation, cloud_api::Uuid user);
/// Posts an empty object: the panel names no copy and no atlas. Answers `TransferActionDone`.
[[nodiscard]] Task task_accept_transfer(const cloud::CloudAccountHandle& cloud,
                                        std::uint64_t generation, cloud_api::Uuid transfer);
/// Answers `TransferActionDone`.
[[nodiscard]] Task task_decline_transfer(const cloud::CloudAccountHandle& cloud,
                                         std::uint64_t generation, cloud_api::Uuid transfer);
/// Withdraws the user's own offer; answers `TransferActionDone`.
[[nodiscard]] Task task_cancel_transfer(const cloud::CloudAccountHandle& cloud,
                                        std::uint64_t generation, cloud_api::Uuid transfer);

} // namespace tarvex_ui::windows::settings::social
