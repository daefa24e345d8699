/*
 * Answers account requests from memory. The constructor gives the server a handler that goes
 * through a shared gate to answer(), which deals itself with the calls that need no token, then
 * finds the account holding the bearer token and passes it to answer_signed_in(). Tests seed and
 * read the same accounts through the public methods. Those methods and answer() take the service's
 * mutex; the other private methods lock nothing and count on their caller holding it. Ids, times,
 * codes, tokens and keys all come from one counter, so the same calls in the same order give the
 * same answers.
 */
#include "account_service/account_service.hpp"

#include "json/record.hpp"
#include "map/map_json.hpp"
#include "url/encode.hpp"
#include "uuid/uuid.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace tarvex_testing::maps {
namespace {

namespace json = tarvex_platform::json;
using cloud_api::Uuid;
using tarvex_cloud::map::map_from_text;
using tarvex_cloud::map::map_to_text;
using tarvex_cloud::map::MapTextForm;

struct EmailBody {
    std::string email;
};
constexpr auto json_fields(json::Tag<EmailBody>) {
    return json::record("EmailBody", json::field("email", &EmailBody::email));
}

struct VerifyBody {
    std::string email;
    std::string code;
};
constexpr auto json_fields(json::Tag<VerifyBody>) {
    return json::record("VerifyBody", json::field("email", &VerifyBody::email),
                        json::field("code", &VerifyBody::code));
}

struct NicknameBody {
    std::string nickname;
};
constexpr auto json_fields(json::Tag<NicknameBody>) {
    return json::record("NicknameBody", json::field("nickname", &NicknameBody::nickname));
}

struct DisabledBody {
    bool disabled = false;
};
constexpr auto json_fields(json::Tag<DisabledBody>) {
    return json::record("DisabledBody", json::field("disabled", &DisabledBody::disabled));
}

// Puts the record's JSON under "data" as it is; a list of records goes the same way.
template <typename T> HttpReply data_reply(std::uint16_t status, const T& record) {
    return json_reply(status, "{\"data\":" + map_to_text(record, MapTextForm::Compact) + "}");
}

// The message goes in unescaped, so it must hold no quote or backslash; the callers here pass
// fixed literals.
HttpReply error_reply(std::uint16_t status, std::string_view message) {
    return json_reply(status, "{\"error\":\"" + std::string(message) + "\"}");
}

HttpReply no_data() { return json_reply(200, R"({"data":null})"); }

// The id ending `path` after `prefix`, none when the path is something else.
std::optional<Uuid> id_after(std::string_view path, std::string_view prefix,
                             std::string_view suffix = "") {
    // The default empty suffix matches every path, so calls without one test only the prefix.
    if (!path.starts_with(prefix) || !path.ends_with(suffix)) return std::nullopt;
    path.remove_prefix(prefix.size());
    path.remove_suffix(suffix.size());
    auto id = tarvex_platform::uuid::parse_uuid(path);
    if (!id) return std::nullopt;
    return *id;
}

// Reads the first pair of that name after the '?': "/transfers?direction=received" gives
// "received" for "direction". None when there is no query or no such pair.
std::optional<std::string> query_value(std::string_view target, std::string_view name) {
    const auto question = target.find('?');
    if (question == std::string_view::npos) return std::nullopt;
    for (auto& pair : tarvex_platform::url::parse_form_urlencoded(target.substr(question + 1))) {
        if (pair.name == name) return std::move(pair.value);
    }
    return std::nullopt;
}

// `member` says which field holds the id. True when at least one item went, which lets the caller
// choose between success and 404.
template <typename T, typename Id>
bool erase_by_id(std::vector<T>& items, const Id& id, Uuid T::*member) {
    return std::erase_if(items, [&](const T& item) { return item.*member == id; }) > 0;
}

} // namespace

// The gate names the service before the handler is registered, so the first request already finds
// it.
AccountService::AccountService(HttpServer& server) : gate_(std::make_shared<Gate>()) {
    gate_->service = this;
    // The handler holds its own share of the gate and no pointer to the service, so it stays valid
    // after the service is gone.
    server.fallback("/", [gate = gate_](const RecordedRequest& request) {
        // Held for the whole answer, so the service cannot be destroyed halfway through one. The
        // gate's mutex comes first and mutex_ second; keep that order.
        const std::lock_guard lock(gate->mutex);
        if (gate->service == nullptr) return error_reply(503, "account service gone");
        return gate->service->answer(request);
    });
}

// Waits for an answer under way, then clears the pointer under the gate's mutex so that later
// requests see null.
AccountService::~AccountService() {
    const std::lock_guard lock(gate_->mutex);
    gate_->service = nullptr;
}

// A successful verification erases the code, so there is none after that either, until the next
// login.
std::optional<std::string> AccountService::code_for(const std::string& email) const {
    const std::lock_guard lock(mutex_);
    const auto found = codes_.find(email);
    if (found == codes_.end()) return std::nullopt;
    return found->second;
}

// Makes the account on first use; each call adds one more session beside those already held.
std::string AccountService::sign_in_elsewhere(const std::string& email) {
    const std::lock_guard lock(mutex_);
    Account& account = account_of(email);
    account.sessions.push_back(open_session());
    return account.sessions.back().token;
}

void AccountService::add_friend(const std::string& email, cloud_api::FriendView friend_view) {
    const std::lock_guard lock(mutex_);
    account_of(email).friends.push_back(std::move(friend_view));
}

// The list chosen here decides what the transfer can do: only one in `received` can be accepted.
void AccountService::add_transfer(const std::string& email, cloud_api::TransferView transfer,
                                  bool received) {
    const std::lock_guard lock(mutex_);
    Account& account = account_of(email);
    (received ? account.received : account.offered).push_back(std::move(transfer));
}

// An unknown email gives 0 and, unlike the seeding methods, makes no account. A session counts
// until a logout or a DELETE removes it; its expiry time is not looked at.
std::size_t AccountService::live_sessions(const std::string& email) const {
    const std::lock_guard lock(mutex_);
    const auto found = accounts_.find(email);
    return found == accounts_.end() ? 0 : found->second.sessions.size();
}

// Finds the account or makes it with a filled profile but no nickname. The reference stays good
// while other accounts are added, as map nodes do not move.
AccountService::Account& AccountService::account_of(const std::string& email) {
    auto [found, added] = accounts_.try_emplace(email);
    if (added) {
        // The initialisers run in order and each takes a step of the counter: from 1, the id gets
        // 2, the verification time 3 and the creation time 4.
        found->second.profile = {.id = next_id(),
                                 .email = email,
                                 .email_verified_at = next_time(),
                                 .created_at = next_time()};
    }
    return found->second;
}

// The counter fills the last twelve digits in decimal, so step 10 ends in 000000000010.
Uuid AccountService::next_id() {
    return tarvex_platform::uuid::parse_uuid(
               fmt::format("00000000-0000-4000-8000-{:012}", ++counter_))
        .value();
}

// Ids and codes move the same counter, so two times in a row may lie more than a second apart, but
// a later call always gives a later time.
cloud_api::UtcTime AccountService::next_time() {
    // A fixed start, one second a step: answers are the same on every run.
    return cloud_api::UtcTime{std::chrono::sys_days{std::chrono::year{2026} / 1 / 1}} +
           std::chrono::seconds(++counter_);
}

// Takes two steps, one for the id and one for the time, and the token reuses the second: from 4,
// the id ends in 5 and the token is "session-6". The caller must store the session for its token
// to work.
AccountService::Session AccountService::open_session() {
    Session session;
    session.info.id = next_id();
    session.info.created_at = next_time();
    session.info.expires_at = session.info.created_at + std::chrono::days(30);
    session.token = fmt::format("session-{}", counter_);
    return session;
}

// Health, login and verification come before the token lookup because a client has no token yet
// when it calls them.
HttpReply AccountService::answer(const RecordedRequest& request) {
    const std::lock_guard lock(mutex_);
    const std::string route = request.method + " " + request.path;
    if (route == "GET /health") return no_data();
    if (route == "POST /auth/login") {
        auto body = map_from_text<EmailBody>(request.body);
        if (!body) return error_reply(400, "bad body");
        // A new login replaces the earlier code, which then no longer verifies. The first step of
        // the counter gives "100001". No account is made yet.
        codes_[body->email] = fmt::format("{:06}", 100000 + ++counter_);
        return no_data();
    }
    if (route == "POST /auth/verify-email") {
        auto body = map_from_text<VerifyBody>(request.body);
        if (!body) return error_reply(400, "bad body");
        const auto code = codes_.find(body->email);
        // An email that never asked and a wrong code get the same answer, and a wrong try leaves
        // the code in place.
        if (code == codes_.end() || code->second != body->code) {
            return error_reply(404, "invalid or expired code");
        }
        // A code works once. The account is made only now, on the first verification of its email.
        codes_.erase(code);
        Account& account = account_of(body->email);
        account.sessions.push_back(open_session());
        const cloud_api::AuthSession session{.session_token = account.sessions.back().token,
                                             .user = account.profile,
                                             .needs_nickname = !account.profile.nickname};
        return data_reply(200, session);
    }
    // A missing header equals no token, so the search ends in the 401 below.
    const auto authorization = request.header("authorization");
    for (auto& [email, account] : accounts_) {
        for (const Session& session : account.sessions) {
            if (authorization == "Bearer " + session.token) {
                // Copied because a logout erases the very session `session` refers to. Returning
                // at once also keeps the loops from going on over a changed list.
                const Uuid id = session.info.id;
                return answer_signed_in(request, account, id);
            }
        }
    }
    return error_reply(401, "no session");
}

// `session` is the id of the session whose token came with the request; refresh and logout act on
// that one. Runs with mutex_ held by answer().
HttpReply AccountService::answer_signed_in(const RecordedRequest& request, Account& account,
                                           const Uuid& session) {
    const std::string route = request.method + " " + request.path;
    const std::string_view path = request.path;
    if (route == "POST /auth/refresh") {
        for (const Session& held : account.sessions) {
            // Gives the session as it is held: neither its token nor its expiry changes.
            if (held.info.id == session) return data_reply(200, held.info);
        }
    }
    if (route == "POST /auth/logout") {
        // With the session gone its token matches nothing, so the next request with it gets 401.
        std::erase_if(account.sessions,
                      [&](const Session& held) { return held.info.id == session; });
        return no_data();
    }
    if (route == "GET /me") return data_reply(200, account.profile);
    if (route == "PATCH /me") {
        auto body = map_from_text<NicknameBody>(request.body);
        if (!body) return error_reply(400, "bad body");
        account.profile.nickname = body->nickname;
        account.profile.nickname_updated_at = next_time();
        return data_reply(200, account.profile);
    }
    if (route == "GET /me/sessions") {
        // Copies only the info, so the tokens stay out of the list.
        std::vector<cloud_api::SessionInfo> listed;
        for (const Session& held : account.sessions)
            listed.push_back(held.info);
        return data_reply(200, listed);
    }
    if (request.method == "DELETE") {
        // The id may be the caller's own session; this request is still answered, the next one
        // with that token is not.
        if (auto id = id_after(path, "/me/sessions/")) {
            const bool ended = std::erase_if(account.sessions, [&](const Session& held) {
                                   return held.info.id == *id;
                               }) > 0;
            return ended ? no_data() : error_reply(404, "no such session");
        }
        if (auto id = id_after(path, "/me/api-keys/")) {
            return erase_by_id(account.keys, *id, &cloud_api::ApiKeyInfo::id)
                       ? no_data()
                       : error_reply(404, "no such key");
        }
    }
    if (route == "GET /me/api-keys") return data_reply(200, account.keys);
    if (route == "POST /me/api-keys") {
        // The id is initialised before the key, so the key is built from the id's own step: 5 *
        // 7919 = 39595 gives "tvx_0000000000009aab", with the suffix "00009aab".
        const cloud_api::CreatedApiKey created{.id = next_id(),
                                               .api_key =
                                                   fmt::format("tvx_{:016x}", counter_ * 7919),
                                               .key_suffix = {},
                                               .created_at = next_time()};
        // The suffix can be cut only once the whole key exists, hence the copy.
        cloud_api::CreatedApiKey answered = created;
        answered.key_suffix = created.api_key.substr(created.api_key.size() - 8);
        // The account keeps only the suffix; the full key appears in this one reply.
        account.keys.push_back({.id = created.id,
                                .key_suffix = answered.key_suffix,
                                .created_at = created.created_at});
        return data_reply(201, answered);
    }
    if (route == "GET /me/area-prefs") {
        std::vector<cloud_api::AreaPref> listed;
        for (const auto& [id, pref] : account.prefs)
            listed.push_back(pref);
        return data_reply(200, listed);
    }
    if (request.method == "PUT") {
        if (auto area = id_after(path, "/me/area-prefs/")) {
            auto body = map_from_text<DisabledBody>(request.body);
            if (!body) return error_reply(400, "bad body");
            // Made on first use and replaced whole after that, so an area has one entry. The body
            // is parsed first, so a bad one leaves no entry behind.
            cloud_api::AreaPref& pref = account.prefs[*area];
            pref = {.area_id = *area, .disabled = body->disabled, .updated_at = next_time()};
            return data_reply(200, pref);
        }
    }
    if (route == "GET /friends") return data_reply(200, account.friends);
    if (route == "GET /transfers") {
        // The direction is read from the target, as the route is compared with the path alone.
        const auto direction = query_value(request.target, "direction");
        if (direction == "received") return data_reply(200, account.received);
        if (direction == "offered") return data_reply(200, account.offered);
        return error_reply(400, "direction must be received or offered");
    }
    if (request.method == "POST") {
        if (auto id = id_after(path, "/transfers/", "/accept")) {
            // Looks only among received offers, so the id of an offer this account made gives 404.
            for (cloud_api::TransferView& transfer : account.received) {
                if (transfer.id != *id) continue;
                transfer.status = "accepted";
                transfer.responded_at = next_time();
                return data_reply(200, transfer);
            }
            return error_reply(404, "no such transfer");
        }
    }
    if (route == "GET /users/lookup") {
        const auto nickname = query_value(request.target, "nickname");
        for (const auto& [email, other] : accounts_) {
            // Without the first test, a lookup that names no nickname would match an account that
            // has none, as two empty optionals are equal.
            if (nickname && other.profile.nickname == nickname) {
                return data_reply(200, cloud_api::UserRef{.user_id = other.profile.id,
                                                          .nickname = other.profile.nickname});
            }
        }
        return error_reply(404, "no such user");
    }
    return error_reply(404, "no route");
}

} // namespace tarvex_testing::maps
