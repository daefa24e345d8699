#include "windows/settings/social/tasks.hpp"

#include "windows/settings/tasks.hpp"

namespace tarvex_ui::windows::settings::social {

Task list_friends(const cloud::CloudAccountHandle& cloud) {
    return call_cloud<Message>(
        cloud, "list_friends",
        [](const cloud::CloudApiClient& client) { return client.list_friends(); },
        [](cloud::CloudResult<std::vector<cloud_records::FriendInfo>> result) {
            return Message(FriendsLoaded{std::move(result)});
        });
}

} // namespace tarvex_ui::windows::settings::social
