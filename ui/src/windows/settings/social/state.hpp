#pragma once

#include "cloud_account/account.hpp"

#include <optional>
#include <string>
#include <vector>

/// The Friends section: the account's friends as the cloud service lists them.
namespace tarvex_ui::windows::settings::social {

namespace cloud = tarvex_ui::cloud_account;

struct State {
    cloud::CloudAccountHandle cloud;
    /// None until the first answer.
    std::optional<std::vector<cloud::FriendInfo>> friends;
    std::optional<std::string> error;
    /// The service refused because the account's e-mail is not verified; the section then
    /// asks for that instead of showing the list.
    bool email_verification_needed = false;
    bool loading = false;
};

/// An empty section on `cloud`: nothing loaded, nothing refused.
[[nodiscard]] State make_state(cloud::CloudAccountHandle cloud);

} // namespace tarvex_ui::windows::settings::social
