/*
 * Turns decoded service records into the types the settings store and reads friend-request lists,
 * each function depending on its argument alone.
 */
#include "cloud_api/account_records.hpp"

#include <utility>

namespace tarvex_cloud::cloud_api {

tarvex_platform::Result<std::vector<FriendRequestView>>
json_value_read_friend_request_views(tarvex_platform::json::Value value) {
    return map::map_from_value<std::vector<FriendRequestView>>(std::move(value));
}

tarvex_records::settings::AccountInfo account_info_from_profile(const UserProfile& profile) {
    const bool verified = profile.email_verified_at.has_value();
    // An unverified profile without a nickname gives false for both flags; once a verification
    // time exists, the same profile gives true for both.
    return {.user_id = profile.id,
            .email = profile.email,
            .nickname = profile.nickname,
            .email_verified = verified,
            .needs_nickname = verified && !profile.nickname.has_value()};
}

tarvex_records::settings::MapAreaPref map_area_pref_from(const AreaPref& pref) {
    return {.area_id = pref.area_id, .disabled = pref.disabled, .updated_at = pref.updated_at};
}

} // namespace tarvex_cloud::cloud_api
