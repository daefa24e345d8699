#pragma once

#include "account/client/account_handle.hpp"
#include "cloud_api/account_records.hpp"

#include <optional>
#include <string>
#include <vector>

/// The Friends section: the account's friends as the cloud service lists them.
namespace tarvex_ui::windows::settings::social {

namespace cloud = tarvex_cloud::account::client;
namespace cloud_api = tarvex_cloud::cloud_api;

struct State {
    cloud::CloudAccountHandle cloud;
    /// None until the first answer.
    std::optional<std::vector<cloud_api::FriendView>> friends;
    std::optional<std::string> error;
    /// The service refused because the account's e-mail is not verified; the section then
    /// asks for that instead of showing the list.
    bool email_verification_needed = false;
    bool loading = false;
};

/// An empty section on `cloud`: nothing loaded, nothing refused.
[[nodiscard]] State make_state(cloud::CloudAccountHandle cloud);

} // namespace tarvex_ui::windows::settings::social
