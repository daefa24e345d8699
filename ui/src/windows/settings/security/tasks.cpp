#include "windows/settings/security/tasks.hpp"

#include "windows/settings/tasks.hpp"

namespace tarvex_ui::windows::settings::security {

Task reload_security(const cloud::CloudAccountHandle& cloud) {
    return tarvex_toolkit::task::batch<Message>(
        {call_cloud<Message>(
             cloud, "list_api_keys",
             [](const cloud::CloudApiClient& client) { return client.list_api_keys(); },
             [](cloud::CloudResult<std::vector<cloud_records::ApiKeyInfo>> result) {
                 return Message(ApiKeysLoaded{std::move(result)});
             }),
         call_cloud<Message>(
             cloud, "list_sessions",
             [](const cloud::CloudApiClient& client) { return client.list_sessions(); },
             [](cloud::CloudResult<std::vector<cloud_records::SessionInfo>> result) {
                 return Message(SessionsLoaded{std::move(result)});
             })});
}

Task create_api_key(const cloud::CloudAccountHandle& cloud) {
    return call_cloud<Message>(
        cloud, "create_api_key",
        [](const cloud::CloudApiClient& client) { return client.create_api_key(); },
        [](cloud::CloudResult<cloud_records::CreatedApiKey> result) {
            return Message(ApiKeyCreated{std::move(result)});
        });
}

Task revoke_api_key(const cloud::CloudAccountHandle& cloud, cloud::Uuid id) {
    return call_cloud<Message>(
        cloud, "revoke_api_key",
        [id](const cloud::CloudApiClient& client) { return client.revoke_api_key(id); },
        [](cloud::CloudResult<void> result) { return Message(ApiKeyRevoked{std::move(result)}); });
}

Task revoke_session(const cloud::CloudAccountHandle& cloud, cloud::Uuid id) {
    return call_cloud<Message>(
        cloud, "revoke_session",
        [id](const cloud::CloudApiClient& client) { return client.revoke_session(id); },
        [](cloud::CloudResult<void> result) { return Message(SessionRevoked{std::move(result)}); });
}

} // namespace tarvex_ui::windows::settings::security
