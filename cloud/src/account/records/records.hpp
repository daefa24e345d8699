#pragma once

#include "date_time/utc_time.hpp"
#include "json/record.hpp"
#include "settings/account.hpp"
#include "uuid/uuid.hpp"

#include <optional>
#include <string>

namespace tarvex_cloud::account::records {

/// The signed-in user as the service describes it.
using UserProfile = tarvex_records::settings::AccountInfo;

/// The answer of a verified sign-in code: the new session and who it belongs to.
struct AuthSession {
    std::string session_token;
    UserProfile user;
    bool needs_nickname = false;
};

/// One API key of the account, as listed; the key itself is never listed.
struct ApiKeyInfo {
    tarvex_platform::uuid::Uuid id;
    std::optional<std::string> name;
    /// The first characters of the key, so the user can tell keys apart.
    std::optional<std::string> prefix;
    std::optional<tarvex_platform::date_time::UtcTime> created_at;
    std::optional<tarvex_platform::date_time::UtcTime> last_used_at;

    bool operator==(const ApiKeyInfo&) const = default;
};

/// A key just made: the only time the service hands out its full text.
struct CreatedApiKey {
    tarvex_platform::uuid::Uuid id;
    std::string key;
};

/// One signed-in session of the account.
struct SessionInfo {
    tarvex_platform::uuid::Uuid id;
    std::optional<std::string> user_agent;
    std::optional<tarvex_platform::date_time::UtcTime> created_at;
    std::optional<tarvex_platform::date_time::UtcTime> last_seen_at;
    /// The session this program is signed in with.
    bool current = false;

    bool operator==(const SessionInfo&) const = default;
};

/// Someone on the account's friends list.
struct FriendInfo {
    tarvex_platform::uuid::Uuid user_id;
    std::optional<std::string> nickname;

    bool operator==(const FriendInfo&) const = default;
};

constexpr auto json_fields(tarvex_platform::json::Tag<FriendInfo>) {
    namespace json = tarvex_platform::json;
    return json::record("FriendInfo", json::field("user_id", &FriendInfo::user_id),
                        json::field("nickname", &FriendInfo::nickname).or_default());
}

constexpr auto json_fields(tarvex_platform::json::Tag<AuthSession>) {
    namespace json = tarvex_platform::json;
    return json::record("AuthSession", json::field("session_token", &AuthSession::session_token),
                        json::field("user", &AuthSession::user),
                        json::field("needs_nickname", &AuthSession::needs_nickname).or_default());
}

constexpr auto json_fields(tarvex_platform::json::Tag<ApiKeyInfo>) {
    namespace json = tarvex_platform::json;
    return json::record("ApiKeyInfo", json::field("id", &ApiKeyInfo::id),
                        json::field("name", &ApiKeyInfo::name).or_default(),
                        json::field("prefix", &ApiKeyInfo::prefix).or_default(),
                        json::field("created_at", &ApiKeyInfo::created_at).or_default(),
                        json::field("last_used_at", &ApiKeyInfo::last_used_at).or_default());
}

constexpr auto json_fields(tarvex_platform::json::Tag<CreatedApiKey>) {
    namespace json = tarvex_platform::json;
    return json::record("CreatedApiKey", json::field("id", &CreatedApiKey::id),
                        json::field("key", &CreatedApiKey::key));
}

constexpr auto json_fields(tarvex_platform::json::Tag<SessionInfo>) {
    namespace json = tarvex_platform::json;
    return json::record("SessionInfo", json::field("id", &SessionInfo::id),
                        json::field("user_agent", &SessionInfo::user_agent).or_default(),
                        json::field("created_at", &SessionInfo::created_at).or_default(),
                        json::field("last_seen_at", &SessionInfo::last_seen_at).or_default(),
                        json::field("current", &SessionInfo::current).or_default());
}

} // namespace tarvex_cloud::account::records
