#pragma once

#include "windows/settings/social/state.hpp"

#include <variant>
#include <vector>

namespace tarvex_ui::windows::settings::social {

struct Reload {};
struct FriendsLoaded {
    cloud::CloudResult<std::vector<cloud_api::FriendView>> result;
};

using Message = std::variant<Reload, FriendsLoaded>;

} // namespace tarvex_ui::windows::settings::social
