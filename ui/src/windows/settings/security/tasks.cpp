/*
 * Builds the Security section's cloud calls as tasks, each ending in a `Message` for
 * `security_update`. Each call goes through `cloud_call_task`, and `answer_under` pairs its result
 * with a credential generation, by which the update tells current answers from outdated ones.
 * Nothing here touches `State`: a failure travels inside the answer's `result`.
 */
#include "windows/settings/security/tasks.hpp"

#include "cloud_api/account_client.hpp"
#include "components/cloud_call/cloud_call.hpp"

namespace tarvex_ui::windows::settings::security {
namespace {

// `Answer{result}` stamped with the credential generation the call starts under.
template <typename Answer> auto answer_under(const cloud::CloudAccountHandle& cloud) {
    // The generation is read while the task is being built and kept by value. If it is 7 now and 8
    // when the result arrives, the answer still says 7, and `security_update` drops it.
    return [credential = cloud.slot().generation()](auto result) {
        return Message(Answer{.result = std::move(result), .credential = credential});
    };
}

} // namespace

Task reload_security(const cloud::CloudAccountHandle& cloud) {
    // Two separate calls with an answer each, so one list can load while the other fails.
    return tarvex_toolkit::task::batch<Message>(
        {components::cloud_call_task<Message>(cloud, "list_api_keys", cloud_api::api_keys_list,
                                              answer_under<ApiKeysLoaded>(cloud)),
         components::cloud_call_task<Message>(cloud, "list_sessions", cloud_api::sessions_list,
                                              answer_under<SessionsLoaded>(cloud))});
}

Task create_api_key(const cloud::CloudAccountHandle& cloud) {
    return components::cloud_call_task<Message>(cloud, "create_api_key", cloud_api::api_key_create,
                                                answer_under<ApiKeyCreated>(cloud));
}

Task revoke_api_key(const cloud::CloudAccountHandle& cloud, cloud_api::Uuid id) {
    return components::cloud_call_task<Message>(
        cloud, "revoke_api_key",
        [id](const cloud_api::CloudApiClient& client) {
            // `id` is captured by value because the parameter is gone once `revoke_api_key` has
            // returned.
            return cloud_api::api_key_revoke(client, id);
        },
        answer_under<ApiKeyRevoked>(cloud));
}

Task revoke_session(const cloud::CloudAccountHandle& cloud, cloud_api::Uuid id) {
    return components::cloud_call_task<Message>(
        cloud, "revoke_session",
        [id](const cloud_api::CloudApiClient& client) {
            return cloud_api::session_revoke(client, id);
        },
        answer_under<SessionRevoked>(cloud));
}

} // namespace tarvex_ui::windows::settings::security
