#pragma once

#include "account/client/account_handle.hpp"
#include "account/client/token_store.hpp"
#include "uuid/uuid.hpp"

#include <optional>
#include <string>

namespace tarvex_ui::app {

namespace cloud_account = tarvex_cloud::account::client;
namespace cloud_records = tarvex_cloud::account::records;
namespace cloud_api = tarvex_cloud::cloud_api;

/// The application's cloud account state: the shared handle and the upgrade-prompt inputs.
struct CloudAccountState {
    cloud_account::CloudAccountHandle handle;
    std::optional<std::string> dismissed_upgrade_version;
    /// Set when the user closed the upgrade banner; holds for the rest of the run.
    bool upgrade_banner_closed = false;
    /// The automatic update check setting, which also allows the upgrade prompt.
    bool upgrade_prompt_allowed = true;
    /// Where sign-ins keep their token and sign-outs remove it.
    cloud_account::TokenStore tokens;
    /// The program's own session as the last refresh named it; signing out everywhere ends it
    /// last.
    std::optional<tarvex_platform::uuid::Uuid> current_session;
};

} // namespace tarvex_ui::app
