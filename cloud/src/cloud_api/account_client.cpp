/*
 * Maps account, friend, transfer and copy operations to requests on the cloud's HTTP interface.
 * Each function builds a path, and where needed a JSON body or query pairs, then awaits a shared
 * request helper that sends it and reads the answer. Errors come back in the result, except in
 * sign_out_everywhere, which gathers them in a report. The client and other arguments are taken by
 * value, so they live in the coroutine's frame while a request is under way.
 */
#include "cloud_api/account_client.hpp"

#include "cloud_api/request_operations.hpp"
#include "map/area.hpp"

#include <algorithm>
#include <utility>

// Arguments of awaited calls are named objects moved in: g++ 12 may destroy a temporary of a
// co_await operand twice.

namespace tarvex_cloud::cloud_api {
namespace {

namespace http = tarvex_platform::http;
namespace json = tarvex_platform::json;
using tarvex_platform::uuid::format_uuid;

// Builds a JSON object with a single field, the shape that several request bodies here share.
json::Value one_member(std::string name, json::Value value) {
    json::Object members;
    members.insert_or_assign(std::move(name), std::move(value));
    return json::Value(std::move(members));
}

// Joins a fixed prefix, the text of an id and an optional ending. The prefix must bring its own
// trailing slash and the suffix its leading one, as in "/transfers/", the id, "/accept".
std::string under(std::string_view prefix, const Uuid& id, std::string_view suffix = "") {
    return std::string(prefix) + format_uuid(id) + std::string(suffix);
}

CloudTask<void> post_without_body(CloudApiClient client, std::string path) {
    // An empty optional means no body at all, which differs from an empty JSON object such as the
    // one transfers_accept sends.
    std::optional<json::Value> no_body;
    co_return co_await cloud_post_unit(std::move(client), std::move(path), std::move(no_body),
                                       Authorisation::Required);
}

// Counterpart of post_without_body for calls whose answer carries data to be read as T.
template <typename T> CloudTask<T> post_data_without_body(CloudApiClient client, std::string path) {
    std::optional<json::Value> no_body;
    co_return co_await cloud_post<T>(std::move(client), std::move(path), std::move(no_body),
                                     Authorisation::Required);
}

} // namespace

// Accepts 1 up to kMaxSessionTokenBytes bytes, each from space (0x20) to tilde (0x7E), so tabs and
// line breaks are refused. Bytes of 0x80 and above fail whether char is signed or not: as signed
// they are negative and below 0x20, as unsigned they exceed 0x7E.
bool is_well_formed_session_token(std::string_view token) {
    return !token.empty() && token.size() <= kMaxSessionTokenBytes &&
           std::ranges::all_of(token, [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// Success here carries no session; the session token comes from auth_verify_email, which takes the
// same email with a code. Both go without authorisation.
CloudTask<void> cloud_login(CloudApiClient client, std::string email) {
    std::string path = "/auth/login";
    std::optional<json::Value> body = one_member("email", json::Value(std::move(email)));
    co_return co_await cloud_post_unit(std::move(client), std::move(path), std::move(body),
                                       Authorisation::None);
}

CloudTask<AuthSession> auth_verify_email(CloudApiClient client, std::string email,
                                         std::string code) {
    std::string path = "/auth/verify-email";
    json::Object members;
    members.insert_or_assign("email", json::Value(std::move(email)));
    members.insert_or_assign("code", json::Value(std::move(code)));
    std::optional<json::Value> body = json::Value(std::move(members));
    auto session = co_await cloud_post<AuthSession>(std::move(client), std::move(path),
                                                    std::move(body), Authorisation::None);
    // Only a successful answer is examined; a failed request falls through to the last line with
    // its own error. A malformed token turns the success into a Serialization error, so callers
    // never receive such a session. The limits in the message are typed by hand and must change
    // together with kMaxSessionTokenBytes.
    if (session && !is_well_formed_session_token(session->session_token)) {
        // The token's text is a secret and stays out of the message.
        co_return std::unexpected(CloudError{
            CloudError::Serialization{"session token must be 1 to 4096 bytes of printable ASCII"}});
    }
    co_return session;
}

// The answer describes the session the client is using, and sign_out_everywhere depends on that to
// learn its id.
CloudTask<SessionInfo> auth_refresh(CloudApiClient client) {
    std::string path = "/auth/refresh";
    co_return co_await post_data_without_body<SessionInfo>(std::move(client), std::move(path));
}

CloudTask<void> auth_logout(CloudApiClient client) {
    std::string path = "/auth/logout";
    co_return co_await post_without_body(std::move(client), std::move(path));
}

CloudTask<void> health_check(CloudApiClient client) {
    // Authorisation is switched off explicitly, so the check does not depend on a signed-in
    // client.
    CloudRequest request{.path = "/health", .authorisation = Authorisation::None};
    co_return co_await cloud_send_unit(std::move(client), std::move(request));
}

// Not a coroutine and sends nothing: it only reads a profile from a response already received.
// Fetching and saving share it, so both answers are read alike.
CloudResult<UserProfile> cloud_response_user_profile(const http::Response& response) {
    return cloud_read_data<UserProfile>(response);
}

CloudTask<UserProfile> me_fetch(CloudApiClient client) {
    CloudRequest request{.path = "/me"};
    auto answer = co_await cloud_send_checked(std::move(client), std::move(request));
    // A failed request is returned before any reading, so the profile reader sees only responses
    // that passed cloud_send_checked.
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return cloud_response_user_profile(*answer);
}

CloudTask<UserProfile> me_save_nickname(CloudApiClient client, std::string nickname) {
    // Building the request can fail on its own, and then nothing is sent. The answer to the change
    // is the updated profile, so no second fetch is made.
    auto request = cloud_request_with_body(http::Method::Patch, "/me",
                                           one_member("nickname", json::Value(std::move(nickname))),
                                           Authorisation::Required);
    if (!request) co_return std::unexpected(std::move(request.error()));
    auto answer = co_await cloud_send_checked(std::move(client), std::move(*request));
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return cloud_response_user_profile(*answer);
}

CloudTask<std::vector<SessionInfo>> sessions_list(CloudApiClient client) {
    std::string path = "/me/sessions";
    co_return co_await cloud_get<std::vector<SessionInfo>>(std::move(client), std::move(path));
}

// Ends one session by id. The function does not check whether it is the client's own;
// sign_out_everywhere has to skip that one itself.
CloudTask<void> session_revoke(CloudApiClient client, Uuid id) {
    std::string path = under("/me/sessions/", id);
    co_return co_await cloud_delete(std::move(client), std::move(path));
}

CloudTask<std::vector<ApiKeyInfo>> api_keys_list(CloudApiClient client) {
    std::string path = "/me/api-keys";
    co_return co_await cloud_get<std::vector<ApiKeyInfo>>(std::move(client), std::move(path));
}

// The request has no input, and the created key is read from the answer.
CloudTask<CreatedApiKey> api_key_create(CloudApiClient client) {
    std::string path = "/me/api-keys";
    co_return co_await post_data_without_body<CreatedApiKey>(std::move(client), std::move(path));
}

CloudTask<void> api_key_revoke(CloudApiClient client, Uuid id) {
    std::string path = under("/me/api-keys/", id);
    co_return co_await cloud_delete(std::move(client), std::move(path));
}

CloudTask<std::vector<AreaPref>> area_prefs_fetch(CloudApiClient client) {
    std::string path = "/me/area-prefs";
    co_return co_await cloud_get<std::vector<AreaPref>>(std::move(client), std::move(path));
}

// The body states the wanted value instead of asking for a toggle, so sending the same preference
// again asks for the same state.
CloudTask<AreaPref> area_pref_push(CloudApiClient client, Uuid area, bool disabled) {
    std::string path = under("/me/area-prefs/", area);
    json::Value body = one_member("disabled", json::Value(disabled));
    co_return co_await cloud_put<AreaPref>(std::move(client), std::move(path), std::move(body));
}

// Ends the other sessions first and this one last, because the earlier requests need the session
// that auth_logout ends. A failing step does not stop the later ones: failures are recorded in the
// report, and the result itself is a success.
CloudTask<SignOutEverywhereReport> sign_out_everywhere(CloudApiClient client,
                                                       std::optional<Uuid> current) {
    SignOutEverywhereReport report;
    if (!current) {
        // Each call takes its client by value and uses it up, so the steps before the last work on
        // copies.
        CloudApiClient refreshing = client;
        auto refreshed = co_await auth_refresh(std::move(refreshing));
        // A failed refresh is not recorded; current then stays empty and the loop below skips no
        // session.
        if (refreshed) current = refreshed->id;
    }
    CloudApiClient listing = client;
    auto sessions = co_await sessions_list(std::move(listing));
    if (!sessions) {
        // Without a list no session can be revoked one by one, but the logout below is still
        // attempted.
        report.list_failed = true;
    } else {
        for (const SessionInfo& session : *sessions) {
            // With four sessions listed, one of them current, three are revoked; if one of those
            // requests fails, not_ended goes up by 1 and the loop carries on.
            if (current && session.id == *current) continue;
            CloudApiClient revoking = client;
            Uuid id = session.id;
            auto revoked = co_await session_revoke(std::move(revoking), std::move(id));
            if (!revoked) ++report.not_ended;
        }
    }
    // Must stay last. The original client can be moved here since no later step needs it.
    auto logged_out = co_await auth_logout(std::move(client));
    report.logout_failed = !logged_out.has_value();
    co_return report;
}

CloudTask<std::vector<FriendView>> friends_list(CloudApiClient client) {
    std::string path = "/friends";
    co_return co_await cloud_get<std::vector<FriendView>>(std::move(client), std::move(path));
}

CloudTask<void> friends_remove(CloudApiClient client, Uuid user) {
    std::string path = under("/friends/", user);
    co_return co_await cloud_delete(std::move(client), std::move(path));
}

CloudTask<FriendRequests> friend_requests_list(CloudApiClient client) {
    std::string path = "/friends/requests";
    co_return co_await cloud_get<FriendRequests>(std::move(client), std::move(path));
}

CloudTask<void> friend_requests_send(CloudApiClient client, Uuid user) {
    std::string path = "/friends/requests";
    // The recipient goes in the body as text; accepting and deleting a request put the user's id
    // in the path instead.
    std::optional<json::Value> body = one_member("user_id", json::Value(format_uuid(user)));
    co_return co_await cloud_post_unit(std::move(client), std::move(path), std::move(body),
                                       Authorisation::Required);
}

// The request is identified by its sender, not by an id of its own.
CloudTask<void> friend_requests_accept(CloudApiClient client, Uuid sender) {
    std::string path = under("/friends/requests/", sender, "/accept");
    co_return co_await post_without_body(std::move(client), std::move(path));
}

CloudTask<void> friend_requests_delete(CloudApiClient client, Uuid user) {
    std::string path = under("/friends/requests/", user);
    co_return co_await cloud_delete(std::move(client), std::move(path));
}

CloudTask<std::vector<BlockView>> blocks_list(CloudApiClient client) {
    std::string path = "/blocks";
    co_return co_await cloud_get<std::vector<BlockView>>(std::move(client), std::move(path));
}

// The path alone says whom to block, so the PUT has no body; blocks_remove sends a DELETE to the
// same path.
CloudTask<void> blocks_add(CloudApiClient client, Uuid user) {
    std::string path = under("/blocks/", user);
    co_return co_await cloud_put_unit(std::move(client), std::move(path));
}

CloudTask<void> blocks_remove(CloudApiClient client, Uuid user) {
    std::string path = under("/blocks/", user);
    co_return co_await cloud_delete(std::move(client), std::move(path));
}

CloudTask<UserRef> users_lookup(CloudApiClient client, std::string nickname) {
    // The nickname is free text, so it is handed over as a query pair and not pasted into the
    // path.
    std::vector<tarvex_platform::url::QueryPair> pairs = {{"nickname", std::move(nickname)}};
    std::string path = "/users/lookup";
    co_return co_await cloud_get_query<UserRef>(std::move(client), std::move(path),
                                                std::move(pairs));
}

// These words are sent as the direction parameter, so they belong to the interface with the
// server. Every value other than Received yields "offered", so a new direction would need its own
// case here. The views refer to string literals and stay valid.
std::string_view transfer_direction_text(TransferDirection direction) {
    return direction == TransferDirection::Received ? "received" : "offered";
}

CloudTask<std::vector<TransferView>> transfers_list(CloudApiClient client,
                                                    TransferDirection direction) {
    std::vector<tarvex_platform::url::QueryPair> pairs = {
        {"direction", std::string(transfer_direction_text(direction))}};
    std::string path = "/transfers";
    co_return co_await cloud_get_query<std::vector<TransferView>>(
        std::move(client), std::move(path), std::move(pairs));
}

// Shared by offering and accepting, which both answer with a TransferView and both pass true for
// authorise. The body is not optional: a caller with nothing to say must pass an empty object.
CloudTask<TransferView> cloud_request_transfer_view(CloudApiClient client, std::string path,
                                                    json::Value body, bool authorise) {
    std::optional<json::Value> given(std::move(body));
    co_return co_await cloud_post<TransferView>(
        std::move(client), std::move(path), std::move(given),
        authorise ? Authorisation::Required : Authorisation::None);
}

CloudTask<TransferView> transfer_offer(CloudApiClient client, TransferSubject subject, Uuid id,
                                       Uuid recipient) {
    // One function covers both kinds of subject: an area goes to "/areas/", the id and
    // "/transfer", anything else to the same path under "/atlases/".
    std::string path =
        under(subject == TransferSubject::Area ? "/areas/" : "/atlases/", id, "/transfer");
    json::Value body = one_member("to_user_id", json::Value(format_uuid(recipient)));
    co_return co_await cloud_request_transfer_view(std::move(client), std::move(path),
                                                   std::move(body), true);
}

CloudTask<TransferView> transfers_accept(CloudApiClient client, Uuid transfer) {
    std::string path = under("/transfers/", transfer, "/accept");
    // The empty object is sent as the body, whereas declining, which returns no view, posts with
    // none.
    json::Value body = json::Value(json::Object{});
    co_return co_await cloud_request_transfer_view(std::move(client), std::move(path),
                                                   std::move(body), true);
}

CloudTask<void> transfers_decline(CloudApiClient client, Uuid transfer) {
    std::string path = under("/transfers/", transfer, "/decline");
    co_return co_await post_without_body(std::move(client), std::move(path));
}

CloudTask<void> transfers_cancel(CloudApiClient client, Uuid transfer) {
    std::string path = under("/transfers/", transfer);
    co_return co_await cloud_delete(std::move(client), std::move(path));
}

// The server answers with the whole new area, of which only the id is passed on; callers that need
// more have to fetch it.
CloudTask<Uuid> area_copy(CloudApiClient client, Uuid area, std::string name) {
    std::string path = under("/areas/", area, "/copy");
    json::Object members;
    members.insert_or_assign("name", json::Value(std::move(name)));
    std::optional<json::Value> body = json::Value(std::move(members));
    auto copied = co_await cloud_post<map::Area>(std::move(client), std::move(path),
                                                 std::move(body), Authorisation::Required);
    if (!copied) co_return std::unexpected(std::move(copied.error()));
    co_return copied->id;
}

CloudTask<AtlasCopyReport> atlas_copy(CloudApiClient client, Uuid atlas,
                                      std::optional<std::string> name) {
    std::string path = under("/atlases/", atlas, "/copy");
    json::Object members;
    // Without a name the field is left out, not sent as null, and the body is still an object,
    // just an empty one.
    if (name) members.insert_or_assign("name", json::Value(std::move(*name)));
    std::optional<json::Value> body = json::Value(std::move(members));
    co_return co_await cloud_post<AtlasCopyReport>(std::move(client), std::move(path),
                                                   std::move(body), Authorisation::Required);
}

} // namespace tarvex_cloud::cloud_api
