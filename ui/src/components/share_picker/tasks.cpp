/*
 * Wraps the friends listing in a named task whose answer, success or error alike, is moved into
 * `FriendsLoaded`; `share_picker_update` later tells the two apart and turns an error into text.
 */
#include "components/share_picker/tasks.hpp"

#include "cloud_api/account_client.hpp"
#include "components/cloud_call/cloud_call.hpp"

#include <utility>
#include <vector>

namespace tarvex_ui::components::share_picker {

tarvex_toolkit::task::Task<FriendsLoaded>
list_friends(const tarvex_cloud::account::client::CloudAccountHandle& cloud, std::string name) {
    return cloud_call_task<FriendsLoaded>(
        cloud, std::move(name), tarvex_cloud::cloud_api::friends_list,
        [](tarvex_cloud::cloud_api::CloudResult<std::vector<FriendView>> friends) {
            return FriendsLoaded{std::move(friends)};
        });
}

} // namespace tarvex_ui::components::share_picker
