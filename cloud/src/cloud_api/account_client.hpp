#pragma once

#include "cloud_api/account_records.hpp"
#include "cloud_api/cloud_api_client.hpp"
#include "http/message.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The account, social and transfer calls of the cloud service, each one request of a
// `CloudApiClient` (sign-out everywhere a sequence of them). A call sends once, never retries,
// keeps nothing and changes no local state; a required credential that is missing fails it
// with `NotSignedIn` before anything is sent.

namespace tarvex_cloud::cloud_api {

/// The longest session token a sign-in may hand over.
inline constexpr std::size_t kMaxSessionTokenBytes = 4096;

/// Whether `token` may be stored and sent as a bearer credential: 1 to
/// `kMaxSessionTokenBytes` bytes, each printable ASCII.
[[nodiscard]] bool is_well_formed_session_token(std::string_view token);

// Signing in and keeping the session.

/// POST "/auth/login" with {"email": address}, never authorised: the service e-mails a code.
[[nodiscard]] CloudTask<void> cloud_login(CloudApiClient client, std::string email);

/// POST "/auth/verify-email" with {"email", "code"}, never authorised. A token that is not
/// `is_well_formed_session_token` fails with `Serialization`.
[[nodiscard]] CloudTask<AuthSession> auth_verify_email(CloudApiClient client, std::string email,
                                                       std::string code);

/// POST "/auth/refresh" without a body: the current session.
[[nodiscard]] CloudTask<SessionInfo> auth_refresh(CloudApiClient client);

/// POST "/auth/logout" without a body: ends the credential's session.
[[nodiscard]] CloudTask<void> auth_logout(CloudApiClient client);

/// GET "/health", never authorised; only the status is read.
[[nodiscard]] CloudTask<void> health_check(CloudApiClient client);

/// A GET or PATCH "/me" answer read as the profile it holds.
[[nodiscard]] CloudResult<UserProfile>
cloud_response_user_profile(const tarvex_platform::http::Response& response);

/// GET "/me".
[[nodiscard]] CloudTask<UserProfile> me_fetch(CloudApiClient client);

/// PATCH "/me" with {"nickname": nickname}: the changed profile.
[[nodiscard]] CloudTask<UserProfile> me_save_nickname(CloudApiClient client, std::string nickname);

// Sessions, API keys and area preferences.

/// GET "/me/sessions".
[[nodiscard]] CloudTask<std::vector<SessionInfo>> sessions_list(CloudApiClient client);
/// DELETE "/me/sessions/<id>".
[[nodiscard]] CloudTask<void> session_revoke(CloudApiClient client, Uuid id);

/// GET "/me/api-keys".
[[nodiscard]] CloudTask<std::vector<ApiKeyInfo>> api_keys_list(CloudApiClient client);
/// POST "/me/api-keys" without a body: the new key, whose text is never listed again.
[[nodiscard]] CloudTask<CreatedApiKey> api_key_create(CloudApiClient client);
/// DELETE "/me/api-keys/<id>".
[[nodiscard]] CloudTask<void> api_key_revoke(CloudApiClient client, Uuid id);

/// GET "/me/area-prefs".
[[nodiscard]] CloudTask<std::vector<AreaPref>> area_prefs_fetch(CloudApiClient client);
/// PUT "/me/area-prefs/<area>" with {"disabled": disabled}: the preference as stored.
[[nodiscard]] CloudTask<AreaPref> area_pref_push(CloudApiClient client, Uuid area, bool disabled);

/// How signing out on every device went.
struct SignOutEverywhereReport {
    /// The other sessions whose revocation failed.
    std::size_t not_ended = 0;
    /// The session list could not be read, so no other session was revoked.
    bool list_failed = false;
    /// The program's own session could not be ended at the service.
    bool logout_failed = false;

    friend bool operator==(const SignOutEverywhereReport&,
                           const SignOutEverywhereReport&) = default;
};

/// Revokes every other session of the account, then the program's own through
/// "/auth/logout" last, so that the service does not refuse the rest once it is gone. The
/// own session is `current` (the last refresh's answer), asked of "/auth/refresh" first when
/// unknown. No failure stops the sequence; each is counted in the report.
[[nodiscard]] CloudTask<SignOutEverywhereReport> sign_out_everywhere(CloudApiClient client,
                                                                     std::optional<Uuid> current);

// Friends, blocks, look-ups and transfers.

/// GET "/friends": the friends in the service's order.
[[nodiscard]] CloudTask<std::vector<FriendView>> friends_list(CloudApiClient client);

/// DELETE "/friends/<user>": the friendship ended, both ways.
[[nodiscard]] CloudTask<void> friends_remove(CloudApiClient client, Uuid user);

/// GET "/friends/requests".
[[nodiscard]] CloudTask<FriendRequests> friend_requests_list(CloudApiClient client);
/// POST "/friends/requests" with {"user_id": user}.
[[nodiscard]] CloudTask<void> friend_requests_send(CloudApiClient client, Uuid user);
/// POST "/friends/requests/<sender>/accept" without a body.
[[nodiscard]] CloudTask<void> friend_requests_accept(CloudApiClient client, Uuid sender);
/// DELETE "/friends/requests/<user>": an incoming request refused or an outgoing one withdrawn.
[[nodiscard]] CloudTask<void> friend_requests_delete(CloudApiClient client, Uuid user);

/// GET "/blocks".
[[nodiscard]] CloudTask<std::vector<BlockView>> blocks_list(CloudApiClient client);
/// PUT "/blocks/<user>" without a body.
[[nodiscard]] CloudTask<void> blocks_add(CloudApiClient client, Uuid user);
/// DELETE "/blocks/<user>".
[[nodiscard]] CloudTask<void> blocks_remove(CloudApiClient client, Uuid user);

/// GET "/users/lookup?nickname=..." with the nickname as given, form-encoded.
[[nodiscard]] CloudTask<UserRef> users_lookup(CloudApiClient client, std::string nickname);

/// Which transfers a listing returns.
enum class TransferDirection { Received, Offered };

/// "received" or "offered".
[[nodiscard]] std::string_view transfer_direction_text(TransferDirection direction);

/// GET "/transfers?direction=received|offered".
[[nodiscard]] CloudTask<std::vector<TransferView>> transfers_list(CloudApiClient client,
                                                                  TransferDirection direction);

/// POST `path` with `body`, authorised when `authorise`: the transfer it answers.
[[nodiscard]] CloudTask<TransferView> cloud_request_transfer_view(CloudApiClient client,
                                                                  std::string path,
                                                                  tarvex_platform::json::Value body,
                                                                  bool authorise);

/// What an ownership offer gives away.
enum class TransferSubject { Area, Atlas };

/// POST "/areas/<id>/transfer" or "/atlases/<id>/transfer" with {"to_user_id": recipient}.
[[nodiscard]] CloudTask<TransferView> transfer_offer(CloudApiClient client, TransferSubject subject,
                                                     Uuid id, Uuid recipient);
/// POST "/transfers/<id>/accept" with {}.
[[nodiscard]] CloudTask<TransferView> transfers_accept(CloudApiClient client, Uuid transfer);
/// POST "/transfers/<id>/decline" without a body.
[[nodiscard]] CloudTask<void> transfers_decline(CloudApiClient client, Uuid transfer);
/// DELETE "/transfers/<id>": an offer withdrawn.
[[nodiscard]] CloudTask<void> transfers_cancel(CloudApiClient client, Uuid transfer);

/// POST "/areas/<id>/copy" with {"name": name}: the copy's id.
[[nodiscard]] CloudTask<Uuid> area_copy(CloudApiClient client, Uuid area, std::string name);
/// POST "/atlases/<id>/copy" with {"name": name} when one is given, {} otherwise.
[[nodiscard]] CloudTask<AtlasCopyReport> atlas_copy(CloudApiClient client, Uuid atlas,
                                                    std::optional<std::string> name);

} // namespace tarvex_cloud::cloud_api
