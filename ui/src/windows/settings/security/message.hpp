#pragma once

#include "windows/settings/security/state.hpp"

#include <variant>
#include <vector>

namespace tarvex_ui::windows::settings::security {

struct ReloadSecurity {};
struct ApiKeysLoaded {
    cloud::CloudResult<std::vector<cloud_api::ApiKeyInfo>> result;
};
struct SessionsLoaded {
    cloud::CloudResult<std::vector<cloud_api::SessionInfo>> result;
};
struct CreateApiKey {};
struct ApiKeyCreated {
    cloud::CloudResult<cloud_api::CreatedApiKey> result;
};
struct CreatedKeyDismissed {};
struct RevokeApiKey {
    cloud_api::Uuid id;
};
struct ApiKeyRevoked {
    cloud::CloudResult<void> result;
};
struct RevokeSession {
    cloud_api::Uuid id;
};
struct SessionRevoked {
    cloud::CloudResult<void> result;
};

using Message =
    std::variant<ReloadSecurity, ApiKeysLoaded, SessionsLoaded, CreateApiKey, ApiKeyCreated,
                 CreatedKeyDismissed, RevokeApiKey, ApiKeyRevoked, RevokeSession, SessionRevoked>;

} // namespace tarvex_ui::windows::settings::security
