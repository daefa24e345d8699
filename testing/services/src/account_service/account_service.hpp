#pragma once

#include "cloud_api/account_records.hpp"
#include "testing/http_server.hpp"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_testing::services {

namespace cloud_api = tarvex_cloud::cloud_api;

/// The cloud service's account API over accounts held in memory, served by `server` for every
/// path: sign-in codes ("/auth/login", "/auth/verify-email"), session refresh and logout,
/// "/me" and its sessions, API keys and area preferences, friends, friend requests, blocks,
/// user look-ups, transfer offers of areas and atlases and their answers, and "/health". A block
/// silently ends the friendship and every pending request between the two, both ways, and later
/// requests between them are dropped unseen; lists hold pending requests and offers only; an answer
/// by the wrong party or to something no longer pending is 404. A sign-in code is kept for the test
/// to read instead of being e-mailed. Every call but the sign-in, verification and health answers
/// 401 without the bearer token of a live session. Safe from any thread.
class AccountService {
public:
    explicit AccountService(HttpServer& server);
    /// Later requests get 503. The server may outlive this.
    ~AccountService();
    AccountService(const AccountService&) = delete;
    AccountService& operator=(const AccountService&) = delete;

    /// The code last asked for `email`, none before the first ask.
    [[nodiscard]] std::optional<std::string> code_for(const std::string& email) const;
    /// Makes `email` an account with a live session of its own, as if signed in elsewhere,
    /// and gives that session's token.
    std::string sign_in_elsewhere(const std::string& email);
    /// The account of `email` is known by `nickname` (to look-ups and the lists of others).
    void set_nickname(const std::string& email, const std::string& nickname);
    /// The account of `email` has verified its address (`verified`) or not: until it has, its
    /// friends, requests, blocks, look-ups and offers are refused as the service refuses them.
    void set_email_verified(const std::string& email, bool verified);
    /// The account of `email`'s id.
    [[nodiscard]] cloud_api::Uuid user_id(const std::string& email);
    /// The account of `email` lists `friend_view` among its friends.
    void add_friend(const std::string& email, cloud_api::FriendView friend_view);
    /// An offer the account of `email` received (or, when `received` is false, made): its
    /// receiver (or offerer) becomes that account, and it is listed while "pending".
    void add_transfer(const std::string& email, cloud_api::TransferView transfer, bool received);
    /// The status the offer `id` has now, none for an unknown one.
    [[nodiscard]] std::optional<std::string> transfer_status(const cloud_api::Uuid& id) const;
    /// What the map service knows of what is offered: without it any area or atlas may be
    /// offered, unnamed, and an accepted offer changes nothing else.
    struct TransferSubjects {
        /// The name of the area (`kind` "area") or atlas ("atlas") `id` when `owner` owns it;
        /// none when it is unknown or another's, which refuses the offer.
        std::function<std::optional<std::string>(std::string_view kind, const cloud_api::Uuid& id,
                                                 const cloud_api::Uuid& owner)>
            owned_name;
        /// The receiver accepted `transfer`, known by `nickname`.
        std::function<void(const cloud_api::TransferView& transfer,
                           const std::optional<std::string>& nickname)>
            accepted;
    };
    void serve_subjects(TransferSubjects subjects);
    /// The live sessions of the account of `email`.
    [[nodiscard]] std::size_t live_sessions(const std::string& email) const;

private:
    struct Session {
        cloud_api::SessionInfo info;
        std::string token;
    };
    struct Account {
        cloud_api::UserProfile profile;
        std::vector<Session> sessions;
        std::vector<cloud_api::ApiKeyInfo> keys;
        std::map<cloud_api::Uuid, cloud_api::AreaPref> prefs;
        std::vector<cloud_api::FriendView> friends;
    };
    struct FriendRequest {
        cloud_api::Uuid from;
        cloud_api::Uuid to;
        cloud_api::UtcTime created_at;
    };
    struct Block {
        cloud_api::Uuid by;
        cloud_api::Uuid user;
        cloud_api::UtcTime created_at;
    };

    HttpReply answer(const RecordedRequest& request);
    HttpReply answer_signed_in(const RecordedRequest& request, Account& account,
                               const cloud_api::Uuid& session);
    HttpReply answer_social(const RecordedRequest& request, Account& account);
    HttpReply answer_transfers(const RecordedRequest& request, Account& account);
    HttpReply answer_offer(const RecordedRequest& request, Account& account, std::string_view kind,
                           const cloud_api::Uuid& subject);
    Account& account_of(const std::string& email);
    Account* account_with_id(const cloud_api::Uuid& id);
    bool blocked_between(const cloud_api::Uuid& one, const cloud_api::Uuid& other) const;
    void befriend(Account& one, Account& other);
    cloud_api::Uuid next_id();
    cloud_api::UtcTime next_time();
    Session open_session();

    mutable std::mutex mutex_;
    std::map<std::string, Account> accounts_;
    std::map<std::string, std::string> codes_;
    std::vector<FriendRequest> requests_;
    std::vector<Block> blocks_;
    std::vector<cloud_api::TransferView> transfers_;
    TransferSubjects subjects_;
    std::uint64_t counter_ = 0;
    struct Gate {
        std::mutex mutex;
        AccountService* service = nullptr;
    };
    std::shared_ptr<Gate> gate_;
};

} // namespace tarvex_testing::services
