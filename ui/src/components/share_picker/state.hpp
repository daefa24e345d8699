#pragma once

#include "cloud_api/account_records.hpp"
#include "shares/records/share_grant.hpp"

#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

// What a picker of friends to hand something to keeps: the friends as loaded, the filter over
// them and who is picked.
namespace tarvex_ui::components::share_picker {

using tarvex_cloud::cloud_api::FriendView;
using UserId = tarvex_cloud::shares::records::Uuid;

/// A list loaded from the cloud: still coming, failed with its text, or there.
template <typename T> struct Loading {};
struct LoadFailed {
    std::string text;
};
template <typename T> using LoadState = std::variant<Loading<T>, LoadFailed, std::vector<T>>;

using FriendsState = LoadState<FriendView>;

/// The friends to pick from and the picked ones: any number with `ToggleRecipient`, exactly
/// one with `ChooseFriend`.
struct Recipients {
    FriendsState friends = Loading<FriendView>{};
    std::string filter{};
    std::set<UserId> selected{};
};

} // namespace tarvex_ui::components::share_picker
