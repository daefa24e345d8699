#pragma once

#include "date_time/utc_time.hpp"
#include "error/error.hpp"
#include "json/value.hpp"
#include "map/map_json.hpp"
#include "settings/account.hpp"
#include "settings/settings.hpp"
#include "uuid/uuid.hpp"

#include <optional>
#include <string>
#include <vector>

// The records of the service's account, social and atlas-copy answers. Each is read from an
// object (unknown members skipped) or from an array of its members in declared order, where
// the optional members at the end may be left off; UUIDs are read in any form and times
// converted to UTC. They are only read: requests that change them send bodies of their own.

namespace tarvex_cloud::cloud_api {

using tarvex_platform::date_time::UtcTime;
using tarvex_platform::uuid::Uuid;

/// The signed-in user.
struct UserProfile {
    Uuid id;
    std::string email;
    /// None while the user has not chosen one.
    std::optional<std::string> nickname{};
    std::optional<std::string> requested_nickname{};
    /// None while the address is not verified.
    std::optional<UtcTime> email_verified_at{};
    std::optional<UtcTime> nickname_updated_at{};
    UtcTime created_at{};

    bool operator==(const UserProfile&) const = default;
};

/// A completed e-mail sign-in. The token is a secret: never shown or logged.
struct AuthSession {
    std::string session_token;
    UserProfile user;
    /// False when absent; null is refused.
    bool needs_nickname = false;

    bool operator==(const AuthSession&) const = default;
};

/// One signed-in session of the account.
struct SessionInfo {
    Uuid id;
    UtcTime created_at{};
    std::optional<UtcTime> last_used_at{};
    UtcTime expires_at{};

    bool operator==(const SessionInfo&) const = default;
};

/// One API key as listed; the key itself is never listed.
struct ApiKeyInfo {
    Uuid id;
    std::optional<std::string> key_suffix{};
    UtcTime created_at{};
    std::optional<UtcTime> last_used_at{};

    bool operator==(const ApiKeyInfo&) const = default;
};

/// A key just made: the one answer holding the whole key (a secret).
struct CreatedApiKey {
    Uuid id;
    std::string api_key;
    /// Required here, null refused, unlike a listed key's.
    std::string key_suffix;
    UtcTime created_at{};

    bool operator==(const CreatedApiKey&) const = default;
};

/// The account's preference for one map area, as the service stores it.
struct AreaPref {
    Uuid area_id;
    bool disabled = false;
    UtcTime updated_at{};

    bool operator==(const AreaPref&) const = default;
};

struct FriendView {
    Uuid user_id;
    std::optional<std::string> nickname{};
    UtcTime since{};

    bool operator==(const FriendView&) const = default;
};

/// One pending friend request: `user_id` is the sender of an incoming one, the receiver of an
/// outgoing one.
struct FriendRequestView {
    Uuid user_id;
    std::optional<std::string> nickname{};
    UtcTime created_at{};

    bool operator==(const FriendRequestView&) const = default;
};

struct FriendRequests {
    std::vector<FriendRequestView> incoming;
    std::vector<FriendRequestView> outgoing;

    bool operator==(const FriendRequests&) const = default;
};

struct BlockView {
    Uuid user_id;
    std::optional<std::string> nickname{};
    UtcTime created_at{};

    bool operator==(const BlockView&) const = default;
};

/// The user a nickname look-up found.
struct UserRef {
    Uuid user_id;
    std::optional<std::string> nickname{};

    bool operator==(const UserRef&) const = default;
};

/// An ownership-transfer offer of an area or an atlas. "subject_kind" and "status" are the
/// service's texts, passed through uninterpreted.
struct TransferView {
    Uuid id;
    std::string subject_kind;
    std::optional<Uuid> area_id{};
    std::optional<Uuid> atlas_id{};
    Uuid from_user_id;
    Uuid to_user_id;
    std::string status;
    UtcTime created_at{};
    std::optional<UtcTime> responded_at{};
    std::optional<UtcTime> expires_at{};
    std::optional<std::string> subject_name{};
    std::optional<std::string> from_nickname{};
    std::optional<std::string> to_nickname{};

    bool operator==(const TransferView&) const = default;
};

/// Where a whole atlas was copied to, and which of its areas were copied.
struct AtlasCopyReport {
    Uuid atlas_id;
    std::string name;
    std::vector<Uuid> copied;
    std::vector<Uuid> skipped;

    bool operator==(const AtlasCopyReport&) const = default;
};

constexpr auto json_fields(tarvex_platform::json::Tag<UserProfile>) {
    namespace json = tarvex_platform::json;
    using map::map_field;
    return json::record(
        "UserProfile", map_field("id", &UserProfile::id), map_field("email", &UserProfile::email),
        map_field("nickname", &UserProfile::nickname).or_default(),
        map_field("requested_nickname", &UserProfile::requested_nickname).or_default(),
        map_field("email_verified_at", &UserProfile::email_verified_at).or_default(),
        map_field("nickname_updated_at", &UserProfile::nickname_updated_at).or_default(),
        map_field("created_at", &UserProfile::created_at));
}

constexpr auto json_fields(tarvex_platform::json::Tag<AuthSession>) {
    namespace json = tarvex_platform::json;
    using map::map_field;
    return json::record("AuthSession", map_field("session_token", &AuthSession::session_token),
                        map_field("user", &AuthSession::user),
                        map_field("needs_nickname", &AuthSession::needs_nickname).or_default());
}

constexpr auto json_fields(tarvex_platform::json::Tag<SessionInfo>) {
    namespace json = tarvex_platform::json;
    using map::map_field;
    return json::record("SessionInfo", map_field("id", &SessionInfo::id),
                        map_field("created_at", &SessionInfo::created_at),
                        map_field("last_used_at", &SessionInfo::last_used_at).or_default(),
                        map_field("expires_at", &SessionInfo::expires_at));
}

constexpr auto json_fields(tarvex_platform::json::Tag<ApiKeyInfo>) {
    namespace json = tarvex_platform::json;
    using map::map_field;
    return json::record("ApiKeyInfo", map_field("id", &ApiKeyInfo::id),
                        map_field("key_suffix", &ApiKeyInfo::key_suffix).or_default(),
                        map_field("created_at", &ApiKeyInfo::created_at),
                        map_field("last_used_at", &ApiKeyInfo::last_used_at).or_default());
}

constexpr auto json_fields(tarvex_platform::json::Tag<CreatedApiKey>) {
    namespace json = tarvex_platform::json;
    using map::map_field;
    return json::record("CreatedApiKey", map_field("id", &CreatedApiKey::id),
                        map_field("api_key", &CreatedApiKey::api_key),
                        map_field("key_suffix", &CreatedApiKey::key_suffix),
                        map_field("created_at", &CreatedApiKey::created_at));
}

constexpr auto json_fields(tarvex_platform::json::Tag<AreaPref>) {
    namespace json = tarvex_platform::json;
    using map::map_field;
    return json::record("AreaPref", map_field("area_id", &AreaPref::area_id),
                        map_field("disabled", &AreaPref::disabled),
                        map_field("updated_at", &AreaPref::updated_at));
}

constexpr auto json_fields(tarvex_platform::json::Tag<FriendView>) {
    namespace json = tarvex_platform::json;
    using map::map_field;
    return json::record("FriendView", map_field("user_id", &FriendView::user_id),
                        map_field("nickname", &FriendView::nickname).or_default(),
                        map_field("since", &FriendView::since));
}

constexpr auto json_fields(tarvex_platform::json::Tag<FriendRequestView>) {
    namespace json = tarvex_platform::json;
    using map::map_field;
    return json::record("FriendRequestView", map_field("user_id", &FriendRequestView::user_id),
                        map_field("nickname", &FriendRequestView::nickname).or_default(),
                        map_field("created_at", &FriendRequestView::created_at));
}

constexpr auto json_fields(tarvex_platform::json::Tag<FriendRequests>) {
    namespace json = tarvex_platform::json;
    using map::map_field;
    return json::record("FriendRequests", map_field("incoming", &FriendRequests::incoming),
                        map_field("outgoing", &FriendRequests::outgoing));
}

constexpr auto json_fields(tarvex_platform::json::Tag<BlockView>) {
    namespace json = tarvex_platform::json;
    using map::map_field;
    return json::record("BlockView", map_field("user_id", &BlockView::user_id),
                        map_field("nickname", &BlockView::nickname).or_default(),
                        map_field("created_at", &BlockView::created_at));
}

constexpr auto json_fields(tarvex_platform::json::Tag<UserRef>) {
    namespace json = tarvex_platform::json;
    using map::map_field;
    return json::record("UserRef", map_field("user_id", &UserRef::user_id),
                        map_field("nickname", &UserRef::nickname).or_default());
}

constexpr auto json_fields(tarvex_platform::json::Tag<TransferView>) {
    namespace json = tarvex_platform::json;
    using map::map_field;
    return json::record("TransferView", map_field("id", &TransferView::id),
                        map_field("subject_kind", &TransferView::subject_kind),
                        map_field("area_id", &TransferView::area_id).or_default(),
                        map_field("atlas_id", &TransferView::atlas_id).or_default(),
                        map_field("from_user_id", &TransferView::from_user_id),
                        map_field("to_user_id", &TransferView::to_user_id),
                        map_field("status", &TransferView::status),
                        map_field("created_at", &TransferView::created_at),
                        map_field("responded_at", &TransferView::responded_at).or_default(),
                        map_field("expires_at", &TransferView::expires_at).or_default(),
                        map_field("subject_name", &TransferView::subject_name).or_default(),
                        map_field("from_nickname", &TransferView::from_nickname).or_default(),
                        map_field("to_nickname", &TransferView::to_nickname).or_default());
}

constexpr auto json_fields(tarvex_platform::json::Tag<AtlasCopyReport>) {
    namespace json = tarvex_platform::json;
    using map::map_field;
    return json::record("AtlasCopyReport", map_field("atlas_id", &AtlasCopyReport::atlas_id),
                        map_field("name", &AtlasCopyReport::name),
                        map_field("copied", &AtlasCopyReport::copied),
                        map_field("skipped", &AtlasCopyReport::skipped));
}

/// The friend-request listing's "incoming" or "outgoing" list, taken from `value`: an array
/// of requests in its order, or the first element's reading error.
[[nodiscard]] tarvex_platform::Result<std::vector<FriendRequestView>>
json_value_read_friend_request_views(tarvex_platform::json::Value value);

/// The profile as the program stores the account: verified when a verification time is
/// given, still to choose a nickname when verified without one.
[[nodiscard]] tarvex_records::settings::AccountInfo
account_info_from_profile(const UserProfile& profile);

/// The service's preference as the settings hold it.
[[nodiscard]] tarvex_records::settings::MapAreaPref map_area_pref_from(const AreaPref& pref);

} // namespace tarvex_cloud::cloud_api
