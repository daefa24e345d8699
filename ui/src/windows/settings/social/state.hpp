#pragma once

#include "account/client/cloud_api_client.hpp"
#include "account/records/records.hpp"

#include <optional>
#include <string>
#include <vector>

/// The Friends section: the account's friends as the cloud service lists them.
namespace tarvex_ui::windows::settings::social {

namespace cloud = tarvex_cloud::account::client;
namespace cloud_records = tarvex_cloud::account::records;

struct State {
    cloud::CloudAccountHandle cloud;
    /// None until the first answer.
    std::optional<std::vector<cloud_records::FriendInfo>> friends;
    std::optional<std::string> error;
    /// The service refused because the account's e-mail is not verified; the section then
    /// asks for that instead of showing the list.
    bool email_verification_needed = false;
    bool loading = false;
};

/// An empty section on `cloud`: nothing loaded, nothing refused.
[[nodiscard]] State make_state(cloud::CloudAccountHandle cloud);

} // namespace tarvex_ui::windows::settings::social
