#pragma once

#include "cloud_account/account.hpp"

#include <optional>
#include <string>
#include <vector>

/// The Security section: the account's API keys and signed-in sessions.
namespace tarvex_ui::windows::settings::security {

namespace cloud = tarvex_ui::cloud_account;

struct State {
    cloud::CloudAccountHandle cloud;
    /// None until the first answer.
    std::optional<std::vector<cloud::ApiKeyInfo>> api_keys;
    std::optional<std::vector<cloud::SessionInfo>> sessions;
    /// A key just made, shown once so the user can copy it.
    std::optional<cloud::CreatedApiKey> created_key;
    std::optional<std::string> error;
};

/// An empty section on `cloud`: nothing loaded.
[[nodiscard]] State make_state(cloud::CloudAccountHandle cloud);

} // namespace tarvex_ui::windows::settings::security
