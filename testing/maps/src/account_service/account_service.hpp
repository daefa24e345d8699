#pragma once

#include "cloud_api/account_records.hpp"
#include "testing/http_server.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_testing::maps {

namespace cloud_api = tarvex_cloud::cloud_api;

/// The cloud service's account API over accounts held in memory, served by `server` for every
/// path: sign-in codes ("/auth/login", "/auth/verify-email"), session refresh and logout,
/// "/me" and its sessions, API keys and area preferences, friends and transfers, and
/// "/health". A sign-in code is kept for the test to read instead of being e-mailed. Every
/// call but the sign-in, verification and health answers 401 without the bearer token of a
/// live session. Safe from any thread.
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
    /// The account of `email` lists `friend_view` among its friends.
    void add_friend(const std::string& email, cloud_api::FriendView friend_view);
    /// An offer the account of `email` received (or, when `received` is false, made).
    void add_transfer(const std::string& email, cloud_api::TransferView transfer, bool received);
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
        std::vector<cloud_api::TransferView> received;
        std::vector<cloud_api::TransferView> offered;
    };

    HttpReply answer(const RecordedRequest& request);
    HttpReply answer_signed_in(const RecordedRequest& request, Account& account,
                               const cloud_api::Uuid& session);
    Account& account_of(const std::string& email);
    cloud_api::Uuid next_id();
    cloud_api::UtcTime next_time();
    Session open_session();

    mutable std::mutex mutex_;
    std::map<std::string, Account> accounts_;
    std::map<std::string, std::string> codes_;
    std::uint64_t counter_ = 0;
    struct Gate {
        std::mutex mutex;
        AccountService* service = nullptr;
    };
    std::shared_ptr<Gate> gate_;
};

} // namespace tarvex_testing::maps
