/*
 * Decides the text a friend is listed under and whether that text passes the filter. Both go
 * through `friend_label`, so a friend without a nickname is found by part of the id.
 */
#include "components/share_picker/share_picker.hpp"

#include "script_packages/package_names.hpp"
#include "text/utf8.hpp"
#include "uuid/uuid.hpp"

namespace tarvex_ui::components::share_picker {

std::string friend_label(const tarvex_cloud::cloud_api::FriendView& friend_view) {
    if (friend_view.nickname) return *friend_view.nickname;
    return tarvex_platform::uuid::format_uuid(friend_view.user_id);
}

bool friend_matches_filter(const tarvex_cloud::cloud_api::FriendView& friend_view,
                           std::string_view filter) {
    using tarvex_records::script_packages::to_unicode_lowercase;
    // Lowercased like the label below: " AN " becomes "an", which is found inside "Dana".
    const std::string query = to_unicode_lowercase(tarvex_platform::text::trim_white_space(filter));
    if (query.empty()) return true;
    return to_unicode_lowercase(friend_label(friend_view)).find(query) != std::string::npos;
}

} // namespace tarvex_ui::components::share_picker
