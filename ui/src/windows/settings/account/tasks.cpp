/*
 * Builds the service calls of the account section as tasks. Each one gives `cloud_call_task` the
 * account handle, a name for the call, the call itself and a function that wraps its result,
 * success or failure, in the message the update waits for. Nothing here touches the section's
 * state: the update sets `busy` before it returns a task and clears it on the answer.
 */
#include "windows/settings/account/tasks.hpp"

#include "cloud_api/account_client.hpp"
#include "components/cloud_call/cloud_call.hpp"

namespace tarvex_ui::windows::settings::account {
namespace {

using cloud_api::CloudApiClient;

} // namespace

// The lambda holds its own copy of the address, so the call does not depend on this function's
// parameter or on the form.
Task email_login_code(const cloud::CloudAccountHandle& cloud, std::string address) {
    return components::cloud_call_task<Message>(
        cloud, "email_login_code",
        [address](const CloudApiClient& client) { return cloud_api::cloud_login(client, address); },
        [](cloud::CloudResult<void> result) { return Message(EmailCodeSent{std::move(result)}); });
}

Task verify_email(const cloud::CloudAccountHandle& cloud, std::string address, std::string code) {
    return components::cloud_call_task<Message>(
        cloud, "verify_email",
        [address, code](const CloudApiClient& client) {
            return cloud_api::auth_verify_email(client, address, code);
        },
        [](cloud::CloudResult<cloud_api::AuthSession> result) {
            return Message(Verified{std::move(result)});
        });
}

// Makes the same service call as `email_login_code`; only the answering message differs, so the
// update can tell a resend from a first request.
Task resend_login_code(const cloud::CloudAccountHandle& cloud, std::string address) {
    return components::cloud_call_task<Message>(
        cloud, "resend_login_code",
        [address](const CloudApiClient& client) { return cloud_api::cloud_login(client, address); },
        [](cloud::CloudResult<void> result) { return Message(CodeResent{std::move(result)}); });
}

Task save_nickname(const cloud::CloudAccountHandle& cloud, std::string nickname) {
    return components::cloud_call_task<Message>(
        cloud, "save_nickname",
        [nickname](const CloudApiClient& client) {
            return cloud_api::me_save_nickname(client, nickname);
        },
        [](cloud::CloudResult<cloud_api::UserProfile> result) {
            return Message(NicknameSaved{std::move(result)});
        });
}

} // namespace tarvex_ui::windows::settings::account
