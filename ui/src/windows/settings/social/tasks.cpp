#include "windows/settings/social/tasks.hpp"

#include "cloud_api/account_calls.hpp"
#include "windows/settings/tasks.hpp"

namespace tarvex_ui::windows::settings::social {

Task list_friends(const cloud::CloudAccountHandle& cloud) {
    return call_cloud<Message>(cloud, "list_friends", cloud_api::friends_list,
                               [](cloud::CloudResult<std::vector<cloud_api::FriendView>> result) {
                                   return Message(FriendsLoaded{std::move(result)});
                               });
}

} // namespace tarvex_ui::windows::settings::social
