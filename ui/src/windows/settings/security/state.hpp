#pragma once

#include "account/client/account_handle.hpp"
#include "account/records/account_snapshot.hpp"
#include "cloud_api/account_records.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

/// The Security section: the account's API keys and signed-in sessions.
namespace tarvex_ui::windows::settings::security {

namespace cloud = tarvex_cloud::account::client;
namespace cloud_api = tarvex_cloud::cloud_api;

struct State {
    cloud::CloudAccountHandle cloud;
    /// The account as the application last told the window of it; the update never reads
    /// `cloud`'s cell.
    std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot> account;
    /// None until the first answer.
    std::optional<std::vector<cloud_api::ApiKeyInfo>> api_keys;
    std::optional<std::vector<cloud_api::SessionInfo>> sessions;
    /// The last load of the list failed: the list shows that, not that it is still coming.
    bool keys_failed = false;
    bool sessions_failed = false;
    /// A key just made, shown once so the user can copy it; a secret that lives nowhere else
    /// and leaves when dismissed.
    std::optional<cloud_api::CreatedApiKey> created_key;
    std::optional<std::string> error;
};

/// An empty section on `cloud` for `account`: nothing loaded.
[[nodiscard]] State
make_state(cloud::CloudAccountHandle cloud,
           std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot> account);
/// The same for the account `cloud` holds now, for a window being opened.
[[nodiscard]] State make_state(cloud::CloudAccountHandle cloud);

} // namespace tarvex_ui::windows::settings::security
