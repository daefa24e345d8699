#include "account/client/cloud_api_client.hpp"

#include "cloud_api/cloud_api_client.hpp"

#include <utility>

namespace tarvex_cloud::account::client {
namespace {

std::unexpected<CloudError> unavailable() {
    return std::unexpected(
        CloudError{CloudError::Unavailable{"the cloud service cannot be reached"}});
}

std::unexpected<CloudError> refused_token_transport(const std::string& base_url) {
    return std::unexpected(CloudError{CloudError::RequestWithheld{
        "the session token is sent only over https (or http to this machine), not to " +
        base_url}});
}

} // namespace

CloudResult<RefreshedSession> CloudService::refresh_session(const CloudCredential&) {
    return unavailable();
}
CloudResult<AccountInfo> CloudService::fetch_me(const CloudCredential&) { return unavailable(); }
CloudResult<void> CloudService::check_health() { return unavailable(); }
CloudResult<std::vector<MapAreaPref>> CloudService::fetch_area_prefs(const CloudCredential&) {
    return unavailable();
}
CloudResult<MapAreaPref> CloudService::push_area_pref(const CloudCredential&, const MapAreaPref&) {
    return unavailable();
}
CloudResult<void> CloudService::email_login_code(const std::string&) { return unavailable(); }
CloudResult<records::AuthSession> CloudService::verify_email(const std::string&,
                                                             const std::string&) {
    return unavailable();
}
CloudResult<void> CloudService::resend_login_code(const std::string&) { return unavailable(); }
CloudResult<records::UserProfile> CloudService::save_nickname(const CloudCredential&,
                                                              const std::string&) {
    return unavailable();
}
CloudResult<std::vector<records::ApiKeyInfo>> CloudService::list_api_keys(const CloudCredential&) {
    return unavailable();
}
CloudResult<records::CreatedApiKey> CloudService::create_api_key(const CloudCredential&) {
    return unavailable();
}
CloudResult<void> CloudService::revoke_api_key(const CloudCredential&, const Uuid&) {
    return unavailable();
}
CloudResult<std::vector<records::SessionInfo>> CloudService::list_sessions(const CloudCredential&) {
    return unavailable();
}
CloudResult<void> CloudService::revoke_session(const CloudCredential&, const Uuid&) {
    return unavailable();
}
CloudResult<std::vector<records::FriendInfo>> CloudService::list_friends(const CloudCredential&) {
    return unavailable();
}
CloudResult<void> CloudService::sign_out(const CloudCredential&, SignOutScope) {
    return unavailable();
}

std::shared_ptr<CloudService> offline_cloud_service() { return std::make_shared<CloudService>(); }

bool may_carry_token(std::string_view base_url) {
    return cloud_api::is_https_or_loopback(base_url);
}

CloudApiClient::CloudApiClient(std::string base_url, CredentialSlot slot,
                               std::shared_ptr<CloudService> service)
    : slot_(std::move(slot)), service_(std::move(service)) {
    while (base_url.ends_with('/')) {
        base_url.pop_back();
    }
    base_url_ = std::make_shared<const std::string>(std::move(base_url));
}

CloudResult<std::shared_ptr<const CloudCredential>> CloudApiClient::credential() const {
    if (!may_carry_token(*base_url_)) return refused_token_transport(*base_url_);
    auto credential = slot_.credential();
    if (!credential) {
        return std::unexpected(CloudError{CloudError::SignInRequired{"not signed in"}});
    }
    return credential;
}

CloudResult<RefreshedSession> CloudApiClient::refresh_session() const {
    return with_credential([](CloudService& service, const CloudCredential& credential) {
        return service.refresh_session(credential);
    });
}

CloudResult<AccountInfo> CloudApiClient::fetch_me() const {
    return with_credential([](CloudService& service, const CloudCredential& credential) {
        return service.fetch_me(credential);
    });
}

CloudResult<void> CloudApiClient::check_health() const { return service_->check_health(); }

CloudResult<std::vector<MapAreaPref>> CloudApiClient::fetch_area_prefs() const {
    return with_credential([](CloudService& service, const CloudCredential& credential) {
        return service.fetch_area_prefs(credential);
    });
}

CloudResult<MapAreaPref> CloudApiClient::push_area_pref(const MapAreaPref& pref) const {
    return with_credential([&](CloudService& service, const CloudCredential& credential) {
        return service.push_area_pref(credential, pref);
    });
}

CloudResult<void> CloudApiClient::email_login_code(const std::string& address) const {
    return service_->email_login_code(address);
}

CloudResult<records::AuthSession> CloudApiClient::verify_email(const std::string& address,
                                                               const std::string& code) const {
    // The answer carries a token, so it is asked for only where one may travel.
    if (!may_carry_token(*base_url_)) return refused_token_transport(*base_url_);
    return service_->verify_email(address, code);
}

CloudResult<void> CloudApiClient::resend_login_code(const std::string& address) const {
    return service_->resend_login_code(address);
}

CloudResult<records::UserProfile> CloudApiClient::save_nickname(const std::string& nickname) const {
    return with_credential([&](CloudService& service, const CloudCredential& credential) {
        return service.save_nickname(credential, nickname);
    });
}

CloudResult<std::vector<records::ApiKeyInfo>> CloudApiClient::list_api_keys() const {
    return with_credential([](CloudService& service, const CloudCredential& credential) {
        return service.list_api_keys(credential);
    });
}

CloudResult<records::CreatedApiKey> CloudApiClient::create_api_key() const {
    return with_credential([](CloudService& service, const CloudCredential& credential) {
        return service.create_api_key(credential);
    });
}

CloudResult<void> CloudApiClient::revoke_api_key(const Uuid& id) const {
    return with_credential([&](CloudService& service, const CloudCredential& credential) {
        return service.revoke_api_key(credential, id);
    });
}

CloudResult<std::vector<records::SessionInfo>> CloudApiClient::list_sessions() const {
    return with_credential([](CloudService& service, const CloudCredential& credential) {
        return service.list_sessions(credential);
    });
}

CloudResult<void> CloudApiClient::revoke_session(const Uuid& id) const {
    return with_credential([&](CloudService& service, const CloudCredential& credential) {
        return service.revoke_session(credential, id);
    });
}

CloudResult<std::vector<records::FriendInfo>> CloudApiClient::list_friends() const {
    return with_credential([](CloudService& service, const CloudCredential& credential) {
        return service.list_friends(credential);
    });
}

CloudResult<void> CloudApiClient::sign_out(const CloudCredential& credential,
                                           SignOutScope scope) const {
    if (!may_carry_token(*base_url_)) return refused_token_transport(*base_url_);
    return service_->sign_out(credential, scope);
}

} // namespace tarvex_cloud::account::client
