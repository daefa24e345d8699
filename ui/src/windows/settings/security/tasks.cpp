#include "windows/settings/security/tasks.hpp"

#include "cloud_api/account_calls.hpp"
#include "windows/settings/tasks.hpp"

namespace tarvex_ui::windows::settings::security {

Task reload_security(const cloud::CloudAccountHandle& cloud) {
    return tarvex_toolkit::task::batch<Message>(
        {call_cloud<Message>(cloud, "list_api_keys", cloud_api::api_keys_list,
                             [](cloud::CloudResult<std::vector<cloud_api::ApiKeyInfo>> result) {
                                 return Message(ApiKeysLoaded{std::move(result)});
                             }),
         call_cloud<Message>(cloud, "list_sessions", cloud_api::sessions_list,
                             [](cloud::CloudResult<std::vector<cloud_api::SessionInfo>> result) {
                                 return Message(SessionsLoaded{std::move(result)});
                             })});
}

Task create_api_key(const cloud::CloudAccountHandle& cloud) {
    return call_cloud<Message>(cloud, "create_api_key", cloud_api::api_key_create,
                               [](cloud::CloudResult<cloud_api::CreatedApiKey> result) {
                                   return Message(ApiKeyCreated{std::move(result)});
                               });
}

Task revoke_api_key(const cloud::CloudAccountHandle& cloud, cloud_api::Uuid id) {
    return call_cloud<Message>(
        cloud, "revoke_api_key",
        [id](const cloud_api::CloudApiClient& client) {
            return cloud_api::api_key_revoke(client, id);
        },
        [](cloud::CloudResult<void> result) { return Message(ApiKeyRevoked{std::move(result)}); });
}

Task revoke_session(const cloud::CloudAccountHandle& cloud, cloud_api::Uuid id) {
    return call_cloud<Message>(
        cloud, "revoke_session",
        [id](const cloud_api::CloudApiClient& client) {
            return cloud_api::session_revoke(client, id);
        },
        [](cloud::CloudResult<void> result) { return Message(SessionRevoked{std::move(result)}); });
}

} // namespace tarvex_ui::windows::settings::security
