/*
 * Answers the account, friends, blocks and transfer routes of an HTTP API from memory, so tests
 * can run a client against it and set up or inspect its state. A request passes from the server's
 * fallback through gate_ to answer, which handles sign-in, matches the bearer token to an account
 * and hands over to answer_signed_in, and from there to the social, offer and transfer handlers.
 * These handlers and the small helpers expect mutex_ to be held already. Ids, times, codes, tokens
 * and keys draw on one counter_, so the same calls in the same order give the same values.
 */
#include "account_service/account_service.hpp"

#include "json/record.hpp"
#include "map/map_json.hpp"
#include "uuid/uuid.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace tarvex_testing::services {
namespace {

namespace json = tarvex_platform::json;
using cloud_api::Uuid;
using tarvex_cloud::map::map_from_text;
using tarvex_cloud::map::map_to_text;
using tarvex_cloud::map::MapTextForm;

// Body of POST /auth/login. The json_fields overload beside each body names its JSON keys and is
// picked by the type in the Tag; it sits in the struct's own namespace so that argument-dependent
// lookup can find it.
struct EmailBody {
    std::string email;
};
constexpr auto json_fields(json::Tag<EmailBody>) {
    return json::record("EmailBody", json::field("email", &EmailBody::email));
}

// Body of POST /auth/verify-email. The code stays text because it is compared as a string with the
// one in codes_.
struct VerifyBody {
    std::string email;
    std::string code;
};
constexpr auto json_fields(json::Tag<VerifyBody>) {
    return json::record("VerifyBody", json::field("email", &VerifyBody::email),
                        json::field("code", &VerifyBody::code));
}

// Body of PATCH /me.
struct NicknameBody {
    std::string nickname;
};
constexpr auto json_fields(json::Tag<NicknameBody>) {
    return json::record("NicknameBody", json::field("nickname", &NicknameBody::nickname));
}

// Body of POST /friends/requests. The id is kept as text and parsed in the handler, so a malformed
// one gets its own "bad user_id" error instead of "bad body".
struct UserBody {
    std::string user_id;
};
constexpr auto json_fields(json::Tag<UserBody>) {
    return json::record("UserBody", json::field("user_id", &UserBody::user_id));
}

// Body of both offer routes, for areas and for atlases; answer_offer parses the id.
struct OfferBody {
    std::string to_user_id;
};
constexpr auto json_fields(json::Tag<OfferBody>) {
    return json::record("OfferBody", json::field("to_user_id", &OfferBody::to_user_id));
}

// Body of PUT /me/area-prefs/ followed by the area's id.
struct DisabledBody {
    bool disabled = false;
};
constexpr auto json_fields(json::Tag<DisabledBody>) {
    return json::record("DisabledBody", json::field("disabled", &DisabledBody::disabled));
}

// Wraps a record or a list of records in the "data" envelope that successful answers share.
template <typename T> HttpReply data_reply(std::uint16_t status, const T& record) {
    return json_reply(status, "{\"data\":" + map_to_text(record, MapTextForm::Compact) + "}");
}

// The message goes into the JSON unescaped, so it must hold no quotes, backslashes or control
// characters. The callers here pass fixed literals.
HttpReply error_reply(std::uint16_t status, std::string_view message) {
    return json_reply(status, "{\"error\":\"" + std::string(message) + "\"}");
}

// Success with nothing to report: the same envelope around null.
HttpReply no_data() { return json_reply(200, R"({"data":null})"); }

// The id ending `path` after `prefix`, none when the path is something else.
std::optional<Uuid> id_after(std::string_view path, std::string_view prefix,
                             std::string_view suffix = "") {
    if (!path.starts_with(prefix) || !path.ends_with(suffix)) return std::nullopt;
    path.remove_prefix(prefix.size());
    path.remove_suffix(suffix.size());
    auto id = tarvex_platform::uuid::parse_uuid(path);
    if (!id) return std::nullopt;
    return *id;
}

// The member pointer picks which Uuid to compare, so one helper serves keys (by id) and friends
// (by user_id). It removes every match and tells whether there was one, which callers turn into
// success or 404.
template <typename T, typename Id>
bool erase_by_id(std::vector<T>& items, const Id& id, Uuid T::*member) {
    return std::erase_if(items, [&](const T& item) { return item.*member == id; }) > 0;
}

} // namespace

// The handler stays registered with the server and may be called after this object is gone, so it
// shares ownership of the gate instead of holding a bare this. The gate's mutex is held for the
// whole answer, and the service's own mutex_ is taken inside it, in that order.
AccountService::AccountService(HttpServer& server) : gate_(std::make_shared<Gate>()) {
    gate_->service = this;
    server.fallback("/", [gate = gate_](const RecordedRequest& request) {
        const std::lock_guard lock(gate->mutex);
        if (gate->service == nullptr) return error_reply(503, "account service gone");
        return gate->service->answer(request);
    });
}

// Taking the gate's mutex waits for an answer in progress to finish. Later requests find a null
// service and get a 503.
AccountService::~AccountService() {
    const std::lock_guard lock(gate_->mutex);
    gate_->service = nullptr;
}

// Lets a test finish a sign-in without receiving mail. There is no code before a login, nor after
// a successful verification, which erases it.
std::optional<std::string> AccountService::code_for(const std::string& email) const {
    const std::lock_guard lock(mutex_);
    const auto found = codes_.find(email);
    if (found == codes_.end()) return std::nullopt;
    return found->second;
}

// Opens a further session without a login code, as a second device would have. Sessions already
// open stay, and an unknown email gets an account.
std::string AccountService::sign_in_elsewhere(const std::string& email) {
    const std::lock_guard lock(mutex_);
    Account& account = account_of(email);
    account.sessions.push_back(open_session());
    return account.sessions.back().token;
}

// Writes the nickname directly: unlike PATCH /me, it leaves nickname_updated_at alone.
void AccountService::set_nickname(const std::string& email, const std::string& nickname) {
    const std::lock_guard lock(mutex_);
    account_of(email).profile.nickname = nickname;
}

// New accounts start out verified, so passing false is the way to reach the 403 of the social
// routes. Passing true stamps a new time.
void AccountService::set_email_verified(const std::string& email, bool verified) {
    const std::lock_guard lock(mutex_);
    cloud_api::UserProfile& profile = account_of(email).profile;
    profile.email_verified_at = verified ? std::optional(next_time()) : std::nullopt;
}

// Not a pure lookup: an unknown email gets an account here, which moves the counter on by three.
Uuid AccountService::user_id(const std::string& email) {
    const std::lock_guard lock(mutex_);
    return account_of(email).profile.id;
}

// Adds the entry to this account's list only. The friend needs no account of their own, and the
// routes that remove friends allow for that.
void AccountService::add_friend(const std::string& email, cloud_api::FriendView friend_view) {
    const std::lock_guard lock(mutex_);
    account_of(email).friends.push_back(std::move(friend_view));
}

// Overwrites one side of the transfer with this account's id: the receiver if received is true,
// the offerer otherwise. The caller fills in the rest, and the status must be "pending" for the
// routes to list or answer it.
void AccountService::add_transfer(const std::string& email, cloud_api::TransferView transfer,
                                  bool received) {
    const std::lock_guard lock(mutex_);
    const Uuid id = account_of(email).profile.id;
    (received ? transfer.to_user_id : transfer.from_user_id) = id;
    transfers_.push_back(std::move(transfer));
}

// Finds a transfer whatever its status, while GET /transfers lists pending ones only, so a test
// can see here how an offer ended.
std::optional<std::string> AccountService::transfer_status(const Uuid& id) const {
    const std::lock_guard lock(mutex_);
    for (const cloud_api::TransferView& transfer : transfers_) {
        if (transfer.id == id) return transfer.status;
    }
    return std::nullopt;
}

// Sets the callbacks that tie transfers to maps. Without owned_name, an offer is taken for any
// subject id and carries no name; without accepted, accepting changes nothing but the transfer.
// Both are called while mutex_ is held.
void AccountService::serve_subjects(TransferSubjects subjects) {
    const std::lock_guard lock(mutex_);
    subjects_ = std::move(subjects);
}

// Uses find, not account_of, so an unknown email gives 0 and creates nothing.
std::size_t AccountService::live_sessions(const std::string& email) const {
    const std::lock_guard lock(mutex_);
    const auto found = accounts_.find(email);
    return found == accounts_.end() ? 0 : found->second.sessions.size();
}

// Finds the account or creates it. A new one has a verified email and no nickname, and takes three
// counter steps in the order written: from a counter at 1, the id gets 2 and the two times get 3
// and 4.
AccountService::Account& AccountService::account_of(const std::string& email) {
    auto [found, added] = accounts_.try_emplace(email);
    if (added) {
        found->second.profile = {.id = next_id(),
                                 .email = email,
                                 .email_verified_at = next_time(),
                                 .created_at = next_time()};
    }
    return found->second;
}

// Scans the accounts because the map is keyed by email. Callers must handle null: a friend entry
// or a block can name a user who has no account.
AccountService::Account* AccountService::account_with_id(const Uuid& id) {
    for (auto& [email, account] : accounts_) {
        if (account.profile.id == id) return &account;
    }
    return nullptr;
}

// Symmetric: a block made by either side counts for both.
bool AccountService::blocked_between(const Uuid& one, const Uuid& other) const {
    return std::ranges::any_of(blocks_, [&](const Block& block) {
        return (block.by == one && block.user == other) || (block.by == other && block.user == one);
    });
}

// Gives both accounts an entry for the other with the same time. The nicknames are copied now, so
// a later change does not show in these entries.
void AccountService::befriend(Account& one, Account& other) {
    const cloud_api::UtcTime since = next_time();
    one.friends.push_back(
        {.user_id = other.profile.id, .nickname = other.profile.nickname, .since = since});
    other.friends.push_back(
        {.user_id = one.profile.id, .nickname = one.profile.nickname, .since = since});
}

// The counter, padded to twelve digits, fills the last group of the UUID: step 5 gives
// 00000000-0000-4000-8000-000000000005. The fixed part keeps the text parseable, which value()
// relies on.
Uuid AccountService::next_id() {
    return tarvex_platform::uuid::parse_uuid(
               fmt::format("00000000-0000-4000-8000-{:012}", ++counter_))
        .value();
}

// Shares counter_ with next_id, so taking an id also moves the clock: step 6 gives 2026-01-01
// 00:00:06. Later calls give later times, and no two are equal.
cloud_api::UtcTime AccountService::next_time() {
    // A fixed start, one second a step: answers are the same on every run.
    return cloud_api::UtcTime{std::chrono::sys_days{std::chrono::year{2026} / 1 / 1}} +
           std::chrono::seconds(++counter_);
}

// Takes two counter steps, and the token reuses the second, which makes it unique: from a counter
// at 4, the id ends in 5, created_at is step 6 and the token is "session-6". The caller has to
// store the session.
AccountService::Session AccountService::open_session() {
    Session session;
    session.info.id = next_id();
    session.info.created_at = next_time();
    session.info.expires_at = session.info.created_at + std::chrono::days(30);
    session.token = fmt::format("session-{}", counter_);
    return session;
}

// Health, login and verification come before the token check because they must work without a
// session. Any other route needs a token that belongs to a stored session, or it gets a 401.
HttpReply AccountService::answer(const RecordedRequest& request) {
    const std::lock_guard lock(mutex_);
    const std::string route = request.method + " " + request.path;
    if (route == "GET /health") return no_data();
    if (route == "POST /auth/login") {
        auto body = map_from_text<EmailBody>(request.body);
        if (!body) return error_reply(400, "bad body");
        // A second login for the same email replaces the code, so only the newest one works. With
        // the counter at 0 the code is "100001".
        codes_[body->email] = fmt::format("{:06}", 100000 + ++counter_);
        return no_data();
    }
    if (route == "POST /auth/verify-email") {
        auto body = map_from_text<VerifyBody>(request.body);
        if (!body) return error_reply(400, "bad body");
        const auto code = codes_.find(body->email);
        // An email without a code and a wrong code get the same answer. A wrong attempt leaves the
        // stored code in place.
        if (code == codes_.end() || code->second != body->code) {
            return error_reply(404, "invalid or expired code");
        }
        // Erasing the code makes it good for one sign-in. account_of then creates the account if
        // this is the email's first, so there is no separate registration step.
        codes_.erase(code);
        Account& account = account_of(body->email);
        account.sessions.push_back(open_session());
        const cloud_api::AuthSession session{.session_token = account.sessions.back().token,
                                             .user = account.profile,
                                             .needs_nickname = !account.profile.nickname};
        return data_reply(200, session);
    }
    const auto authorization = request.header("authorization");
    for (auto& [email, account] : accounts_) {
        for (const Session& session : account.sessions) {
            if (authorization == "Bearer " + session.token) {
                // A copy, because logout erases from account.sessions while comparing with this
                // id; a reference into that list would change underneath it.
                const Uuid id = session.info.id;
                return answer_signed_in(request, account, id);
            }
        }
    }
    return error_reply(401, "no session");
}

// account and session are the ones the token matched, still under the lock answer took. A request
// that fits no branch falls through to the 404 at the end.
HttpReply AccountService::answer_signed_in(const RecordedRequest& request, Account& account,
                                           const Uuid& session) {
    const std::string route = request.method + " " + request.path;
    const std::string_view path = request.path;
    if (route == "POST /auth/refresh") {
        // answer found this session under the same lock, so the loop finds it too. The record goes
        // back as stored.
        for (const Session& held : account.sessions) {
            if (held.info.id == session) return data_reply(200, held.info);
        }
    }
    if (route == "POST /auth/logout") {
        // Ends the session that asked and leaves the account's others open.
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
        // Only the info part is listed, so tokens do not appear in the answer.
        std::vector<cloud_api::SessionInfo> listed;
        for (const Session& held : account.sessions)
            listed.push_back(held.info);
        return data_reply(200, listed);
    }
    if (request.method == "DELETE") {
        // Searches this account's sessions only, so the id of someone else's session gets a 404. A
        // session may end itself this way.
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
        // Braced initializers run in written order, so next_id moves the counter before the key
        // reads it. At step 1 the key is "tvx_0000000000001eef", since 7919 is 1eef in
        // hexadecimal.
        const cloud_api::CreatedApiKey created{.id = next_id(),
                                               .api_key =
                                                   fmt::format("tvx_{:016x}", counter_ * 7919),
                                               .key_suffix = {},
                                               .created_at = next_time()};
        // The suffix can only be cut once the key exists, hence the second copy. For the key above
        // it is "00001eef". The full key appears in this answer alone; account.keys keeps the id,
        // suffix and time.
        cloud_api::CreatedApiKey answered = created;
        answered.key_suffix = created.api_key.substr(created.api_key.size() - 8);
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
            // The index creates the entry on first use and the assignment replaces it whole, so
            // repeating the request renews the time without adding a second preference.
            cloud_api::AreaPref& pref = account.prefs[*area];
            pref = {.area_id = *area, .disabled = body->disabled, .updated_at = next_time()};
            return data_reply(200, pref);
        }
    }
    // One check ahead of the dispatch below covers all the routes that reach other users. It looks
    // at the path and not the method, so an unverified account gets a 403 here even where a
    // verified one would get "no route".
    const bool social = path.starts_with("/friends") || path.starts_with("/blocks") ||
                        path.starts_with("/transfers") || path.starts_with("/users/") ||
                        id_after(path, "/areas/", "/transfer") ||
                        id_after(path, "/atlases/", "/transfer");
    if (social && !account.profile.email_verified_at) {
        return error_reply(403, "email_not_verified");
    }
    if (path.starts_with("/friends") || path.starts_with("/blocks")) {
        return answer_social(request, account);
    }
    if (path.starts_with("/transfers")) return answer_transfers(request, account);
    if (request.method == "POST") {
        if (auto area = id_after(path, "/areas/", "/transfer")) {
            return answer_offer(request, account, "area", *area);
        }
        if (auto atlas = id_after(path, "/atlases/", "/transfer")) {
            return answer_offer(request, account, "atlas", *atlas);
        }
    }
    if (route == "GET /users/lookup") {
        const auto nickname = request.query("nickname");
        for (const auto& [email, other] : accounts_) {
            // The first test matters: a missing parameter would otherwise equal the unset nickname
            // of some account.
            if (nickname && other.profile.nickname == nickname) {
                return data_reply(200, cloud_api::UserRef{.user_id = other.profile.id,
                                                          .nickname = other.profile.nickname});
            }
        }
        return error_reply(404, "no such user");
    }
    return error_reply(404, "no route");
}

HttpReply AccountService::answer_social(const RecordedRequest& request, Account& account) {
    const std::string route = request.method + " " + request.path;
    const std::string_view path = request.path;
    const Uuid me = account.profile.id;
    // None both for a user without an account and for one who has not set a nickname.
    const auto nickname_of = [&](const Uuid& id) {
        const Account* other = account_with_id(id);
        return other ? other->profile.nickname : std::nullopt;
    };
    if (route == "GET /friends") return data_reply(200, account.friends);
    if (route == "GET /friends/requests") {
        cloud_api::FriendRequests listed;
        // The same stored request is incoming for its receiver and outgoing for its sender.
        // Nicknames are looked up at listing time, so they follow later changes, unlike those in
        // friend entries.
        for (const FriendRequest& pending : requests_) {
            if (pending.to == me) {
                listed.incoming.push_back({.user_id = pending.from,
                                           .nickname = nickname_of(pending.from),
                                           .created_at = pending.created_at});
            }
            if (pending.from == me) {
                listed.outgoing.push_back({.user_id = pending.to,
                                           .nickname = nickname_of(pending.to),
                                           .created_at = pending.created_at});
            }
        }
        return data_reply(200, listed);
    }
    if (route == "POST /friends/requests") {
        auto body = map_from_text<UserBody>(request.body);
        if (!body) return error_reply(400, "bad body");
        const auto to = tarvex_platform::uuid::parse_uuid(body->user_id);
        if (!to || *to == me) return error_reply(400, "bad user_id");
        if (account_with_id(*to) == nullptr) return error_reply(404, "no such user");
        // Only a request in the same direction counts as known. Repeating one is answered as a
        // success but stored once.
        const bool known = std::ranges::any_of(requests_, [&](const FriendRequest& pending) {
            return pending.from == me && pending.to == *to;
        });
        // A blocked pair's request is taken and dropped: neither side may learn of the block.
        if (!known && !blocked_between(me, *to)) {
            requests_.push_back({.from = me, .to = *to, .created_at = next_time()});
        }
        return no_data();
    }
    if (auto from = id_after(path, "/friends/requests/", "/accept");
        from && request.method == "POST") {
        // The match needs this account as the receiver, so a sender cannot accept their own
        // request. Accepting also uses the request up.
        const auto erased = std::erase_if(requests_, [&](const FriendRequest& pending) {
            return pending.from == *from && pending.to == me;
        });
        Account* other = account_with_id(*from);
        if (erased == 0 || other == nullptr) return error_reply(404, "no such request");
        befriend(account, *other);
        return no_data();
    }
    // One route serves both sides: the sender withdraws the request and the receiver declines it.
    if (auto other = id_after(path, "/friends/requests/"); other && request.method == "DELETE") {
        const auto erased = std::erase_if(requests_, [&](const FriendRequest& pending) {
            return (pending.from == me && pending.to == *other) ||
                   (pending.from == *other && pending.to == me);
        });
        return erased > 0 ? no_data() : error_reply(404, "no such request");
    }
    // A path under /friends/requests/ does not match here, because what follows /friends/ is then
    // not a UUID.
    if (auto other = id_after(path, "/friends/"); other && request.method == "DELETE") {
        if (!erase_by_id(account.friends, *other, &cloud_api::FriendView::user_id)) {
            return error_reply(404, "not a friend");
        }
        // Friendship is stored on both sides, so both entries must go. The other account can be
        // absent if add_friend made the entry.
        if (Account* them = account_with_id(*other)) {
            (void)erase_by_id(them->friends, me, &cloud_api::FriendView::user_id);
        }
        return no_data();
    }
    if (route == "GET /blocks") {
        std::vector<cloud_api::BlockView> listed;
        for (const Block& block : blocks_) {
            // Shows the blocks this account made; a block made against it by someone else is left
            // out.
            if (block.by != me) continue;
            listed.push_back({.user_id = block.user,
                              .nickname = nickname_of(block.user),
                              .created_at = block.created_at});
        }
        return data_reply(200, listed);
    }
    if (auto user = id_after(path, "/blocks/")) {
        const auto mine = [&](const Block& block) { return block.by == me && block.user == *user; };
        if (request.method == "PUT") {
            if (*user == me) return error_reply(400, "cannot block yourself");
            // Blocking again keeps the first entry and its time, but the removals below still run.
            if (!std::ranges::any_of(blocks_, mine)) {
                blocks_.push_back({.by = me, .user = *user, .created_at = next_time()});
            }
            (void)erase_by_id(account.friends, *user, &cloud_api::FriendView::user_id);
            if (Account* them = account_with_id(*user)) {
                (void)erase_by_id(them->friends, me, &cloud_api::FriendView::user_id);
            }
            // Together with the friend entries above, this ends every tie between the two,
            // whichever side asked. Unblocking later only removes the block and brings none of it
            // back.
            std::erase_if(requests_, [&](const FriendRequest& pending) {
                return (pending.from == me && pending.to == *user) ||
                       (pending.from == *user && pending.to == me);
            });
            return no_data();
        }
        if (request.method == "DELETE") {
            return std::erase_if(blocks_, mine) > 0 ? no_data() : error_reply(404, "not blocked");
        }
    }
    return error_reply(404, "no route");
}

// Records a pending transfer and leaves ownership as it is until the receiver accepts. kind is
// "area" or "atlas" and decides which id field holds the subject.
HttpReply AccountService::answer_offer(const RecordedRequest& request, Account& account,
                                       std::string_view kind, const Uuid& subject) {
    auto body = map_from_text<OfferBody>(request.body);
    if (!body) return error_reply(400, "bad body");
    const Uuid me = account.profile.id;
    const auto to = tarvex_platform::uuid::parse_uuid(body->to_user_id);
    if (!to || *to == me) return error_reply(400, "bad to_user_id");
    const Account* receiver = account_with_id(*to);
    // A blocked pair cannot reach each other, and neither may learn of the block.
    if (receiver == nullptr || blocked_between(me, *to)) return error_reply(404, "no such user");
    std::optional<std::string> name;
    // With the callback set, the offerer must own the subject: no name for this owner means 404.
    // The name is stored in the transfer, as are both nicknames, so a listing shows them as they
    // were when the offer was made.
    if (subjects_.owned_name) {
        name = subjects_.owned_name(kind, subject, me);
        if (!name) return error_reply(404, "not found");
    }
    cloud_api::TransferView transfer{.id = next_id(),
                                     .subject_kind = std::string(kind),
                                     .from_user_id = me,
                                     .to_user_id = *to,
                                     .status = "pending",
                                     .created_at = next_time(),
                                     .subject_name = std::move(name),
                                     .from_nickname = account.profile.nickname,
                                     .to_nickname = receiver->profile.nickname};
    (kind == "area" ? transfer.area_id : transfer.atlas_id) = subject;
    transfers_.push_back(transfer);
    return data_reply(201, transfer);
}

HttpReply AccountService::answer_transfers(const RecordedRequest& request, Account& account) {
    const Uuid me = account.profile.id;
    const std::string_view path = request.path;
    if (request.method == "GET" && path == "/transfers") {
        const auto direction = request.query("direction");
        // A missing direction differs from both words and gets the 400 too.
        if (direction != "received" && direction != "offered") {
            return error_reply(400, "direction must be received or offered");
        }
        std::vector<cloud_api::TransferView> listed;
        for (const cloud_api::TransferView& transfer : transfers_) {
            const Uuid& party =
                direction == "received" ? transfer.to_user_id : transfer.from_user_id;
            // Answered and withdrawn offers stay in transfers_ but drop out of this list.
            if (party == me && transfer.status == "pending") listed.push_back(transfer);
        }
        return data_reply(200, listed);
    }
    // Only the receiver answers an offer and only the offerer withdraws it, while it is pending.
    const auto pending = [&](const Uuid& id, bool by_receiver) -> cloud_api::TransferView* {
        // Returns the stored entry itself, so respond changes the list and not a copy. Null stands
        // for an unknown id, an offer already answered and one where this account is on the wrong
        // side; callers give the same 404 for each.
        for (cloud_api::TransferView& transfer : transfers_) {
            if (transfer.id != id || transfer.status != "pending") continue;
            if ((by_receiver ? transfer.to_user_id : transfer.from_user_id) == me) return &transfer;
        }
        return nullptr;
    };
    // Counts as owned when there is no callback to ask or the transfer names no subject, as one
    // put in by add_transfer may not.
    const auto still_owned = [&](const cloud_api::TransferView& transfer) {
        const std::optional<Uuid>& subject =
            transfer.subject_kind == "area" ? transfer.area_id : transfer.atlas_id;
        return !subjects_.owned_name || !subject ||
               subjects_.owned_name(transfer.subject_kind, *subject, transfer.from_user_id);
    };
    // Leaving "pending" is final: the lookup above skips the transfer from then on, so a second
    // answer gets a 404.
    const auto respond = [&](cloud_api::TransferView& transfer, std::string status) {
        transfer.status = std::move(status);
        transfer.responded_at = next_time();
    };
    if (request.method == "POST") {
        if (auto id = id_after(path, "/transfers/", "/accept")) {
            cloud_api::TransferView* transfer = pending(*id, true);
            if (transfer == nullptr) return error_reply(404, "no such transfer");
            // A map given away meanwhile (by another offer) is no longer the offerer's to give.
            if (!still_owned(*transfer)) {
                // The stale offer is closed and not merely refused, so it also leaves both sides'
                // lists. With two offers of one area, accepting the first can move it, and
                // accepting the second then ends here.
                respond(*transfer, "cancelled");
                return error_reply(404, "no such transfer");
            }
            // The status changes before the callback runs, so the callback sees the transfer as
            // accepted, along with the receiver's nickname.
            respond(*transfer, "accepted");
            if (subjects_.accepted) subjects_.accepted(*transfer, account.profile.nickname);
            return data_reply(200, *transfer);
        }
        if (auto id = id_after(path, "/transfers/", "/decline")) {
            cloud_api::TransferView* transfer = pending(*id, true);
            if (transfer == nullptr) return error_reply(404, "no such transfer");
            respond(*transfer, "declined");
            return no_data();
        }
    }
    if (request.method == "DELETE") {
        if (auto id = id_after(path, "/transfers/")) {
            // false asks for the offerer's side, so a receiver gets a 404 here and has to decline
            // instead.
            cloud_api::TransferView* transfer = pending(*id, false);
            if (transfer == nullptr) return error_reply(404, "no such transfer");
            // Withdrawing gives the same status as a stale offer, so transfer_status cannot tell
            // the two apart.
            respond(*transfer, "cancelled");
            return no_data();
        }
    }
    return error_reply(404, "no route");
}

} // namespace tarvex_testing::services
