#pragma once

#include "cloud_api/cloud_error.hpp"
#include "components/share_picker/state.hpp"

#include <string>
#include <variant>
#include <vector>

// What a picker of friends reports; a window carries these in one message of its own.
namespace tarvex_ui::components::share_picker {

/// The signed-in user's friends, or why they could not be listed.
struct FriendsLoaded {
    tarvex_cloud::cloud_api::CloudResult<std::vector<FriendView>> friends;
};
/// The whole new filter text.
struct FilterChanged {
    std::string text;
};
/// A friend's box ticked or cleared: one of any number picked.
struct ToggleRecipient {
    UserId user;
    bool ticked = false;
};
/// A friend chosen as the only one picked; choosing them again keeps them chosen.
struct ChooseFriend {
    UserId user;
};

using PickerMessage = std::variant<FriendsLoaded, FilterChanged, ToggleRecipient, ChooseFriend>;

} // namespace tarvex_ui::components::share_picker
