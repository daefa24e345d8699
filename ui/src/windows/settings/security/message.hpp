#pragma once

#include "windows/settings/security/state.hpp"

#include <cstdint>
#include <variant>
#include <vector>

namespace tarvex_ui::windows::settings::security {

struct ReloadSecurity {};
struct ApiKeysLoaded {
    cloud::CloudResult<std::vector<cloud_api::ApiKeyInfo>> result;
    /// The credential generation the call was made under.
    std::uint64_t credential = 0;
};
struct SessionsLoaded {
    cloud::CloudResult<std::vector<cloud_api::SessionInfo>> result;
    /// The credential generation the call was made under.
    std::uint64_t credential = 0;
};
struct CreateApiKey {};
struct ApiKeyCreated {
    cloud::CloudResult<cloud_api::CreatedApiKey> result;
    /// The credential generation the call was made under.
    std::uint64_t credential = 0;
};
struct CreatedKeyDismissed {};
struct RevokeApiKey {
    cloud_api::Uuid id;
};
struct ApiKeyRevoked {
    cloud::CloudResult<void> result;
    /// The credential generation the call was made under.
    std::uint64_t credential = 0;
};
struct RevokeSession {
    cloud_api::Uuid id;
};
struct SessionRevoked {
    cloud::CloudResult<void> result;
    /// The credential generation the call was made under.
    std::uint64_t credential = 0;
};

using Message =
    std::variant<ReloadSecurity, ApiKeysLoaded, SessionsLoaded, CreateApiKey, ApiKeyCreated,
                 CreatedKeyDismissed, RevokeApiKey, ApiKeyRevoked, RevokeSession, SessionRevoked>;

/// Whether `message` answers that the service rejected the credential it was made with, and
/// that credential is still the one held.
[[nodiscard]] bool session_rejected(const State& state, const Message& message);

} // namespace tarvex_ui::windows::settings::security
