#pragma once

#include "account/client/cloud_api_client.hpp"
#include "account/records/records.hpp"

#include <optional>
#include <string>
#include <vector>

/// The Security section: the account's API keys and signed-in sessions.
namespace tarvex_ui::windows::settings::security {

namespace cloud = tarvex_cloud::account::client;
namespace cloud_records = tarvex_cloud::account::records;

struct State {
    cloud::CloudAccountHandle cloud;
    /// None until the first answer.
    std::optional<std::vector<cloud_records::ApiKeyInfo>> api_keys;
    std::optional<std::vector<cloud_records::SessionInfo>> sessions;
    /// A key just made, shown once so the user can copy it.
    std::optional<cloud_records::CreatedApiKey> created_key;
    std::optional<std::string> error;
};

/// An empty section on `cloud`: nothing loaded.
[[nodiscard]] State make_state(cloud::CloudAccountHandle cloud);

} // namespace tarvex_ui::windows::settings::security
