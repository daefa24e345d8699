#pragma once

#include "account/records/account_snapshot.hpp"
#include "account/records/records.hpp"
#include "cloud_api/cloud_error.hpp"
#include "cloud_api/credential_slot.hpp"
#include "settings/account.hpp"
#include "settings/settings.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_cloud::account::client {

using tarvex_records::settings::AccountInfo;
using tarvex_records::settings::AreaId;
using tarvex_records::settings::MapAreaPref;

/// The cloud service's address when the settings name none.
inline constexpr std::string_view kDefaultApiBaseUrl = "https://api.tarvex.app";

using tarvex_cloud::cloud_api::cloud_error_text;
using tarvex_cloud::cloud_api::CloudCredential;
using tarvex_cloud::cloud_api::CloudError;
using tarvex_cloud::cloud_api::CloudResult;
using tarvex_cloud::cloud_api::CredentialSlot;
using tarvex_cloud::cloud_api::UpgradeNoticeCell;

enum class SignOutScope { ThisSession, Everywhere };

/// The answer of the session refresh.
struct RefreshedSession {
    std::string session_token;
};

using tarvex_platform::uuid::Uuid;

/// The cloud service's endpoints, one blocking call each; called on worker threads only.
/// Every call answers `CloudError::Unavailable` unless overridden, so the shell runs, and is
/// tested, without the HTTP implementation. Each service keeps the upgrade notice of its answers.
class CloudService {
public:
    virtual ~CloudService() = default;

    const UpgradeNoticeCell& upgrade_notice() const { return upgrade_notice_; }

    virtual CloudResult<RefreshedSession> refresh_session(const CloudCredential& credential);
    virtual CloudResult<AccountInfo> fetch_me(const CloudCredential& credential);
    virtual CloudResult<void> check_health();
    virtual CloudResult<std::vector<MapAreaPref>>
    fetch_area_prefs(const CloudCredential& credential);
    virtual CloudResult<MapAreaPref> push_area_pref(const CloudCredential& credential,
                                                    const MapAreaPref& pref);

    /// Asks the service to e-mail a sign-in code to `address`.
    virtual CloudResult<void> email_login_code(const std::string& address);
    virtual CloudResult<records::AuthSession> verify_email(const std::string& address,
                                                           const std::string& code);
    virtual CloudResult<void> resend_login_code(const std::string& address);
    virtual CloudResult<records::UserProfile> save_nickname(const CloudCredential& credential,
                                                            const std::string& nickname);
    virtual CloudResult<std::vector<records::ApiKeyInfo>>
    list_api_keys(const CloudCredential& credential);
    virtual CloudResult<records::CreatedApiKey> create_api_key(const CloudCredential& credential);
    virtual CloudResult<void> revoke_api_key(const CloudCredential& credential, const Uuid& id);
    virtual CloudResult<std::vector<records::SessionInfo>>
    list_sessions(const CloudCredential& credential);
    virtual CloudResult<void> revoke_session(const CloudCredential& credential, const Uuid& id);
    virtual CloudResult<std::vector<records::FriendInfo>>
    list_friends(const CloudCredential& credential);
    /// Ends the credential's session at the service, or every session of the account.
    virtual CloudResult<void> sign_out(const CloudCredential& credential, SignOutScope scope);

private:
    UpgradeNoticeCell upgrade_notice_;
};

/// A service that answers every call with `CloudError::Unavailable`.
std::shared_ptr<CloudService> offline_cloud_service();

/// Whether a session token may be sent to `base_url`: https, or http to a loopback host.
[[nodiscard]] bool may_carry_token(std::string_view base_url);

/// The cloud client: the service's address and endpoints with the shared credential. Calls
/// that carry the token fail with `CloudError::RequestWithheld` unless
/// `may_carry_token(base_url)`, and with `CloudError::SignInRequired` when no credential is held.
class CloudApiClient {
public:
    CloudApiClient(std::string base_url, CredentialSlot slot,
                   std::shared_ptr<CloudService> service);

    const std::string& base_url() const { return *base_url_; }
    const CredentialSlot& slot() const { return slot_; }
    /// The upgrade notice of the service's answers, shared by every holder of this client.
    const UpgradeNoticeCell& upgrade_notice() const { return service_->upgrade_notice(); }

    CloudResult<RefreshedSession> refresh_session() const;
    CloudResult<AccountInfo> fetch_me() const;
    CloudResult<void> check_health() const;
    CloudResult<std::vector<MapAreaPref>> fetch_area_prefs() const;
    CloudResult<MapAreaPref> push_area_pref(const MapAreaPref& pref) const;
    CloudResult<void> email_login_code(const std::string& address) const;
    CloudResult<records::AuthSession> verify_email(const std::string& address,
                                                   const std::string& code) const;
    CloudResult<void> resend_login_code(const std::string& address) const;
    CloudResult<records::UserProfile> save_nickname(const std::string& nickname) const;
    CloudResult<std::vector<records::ApiKeyInfo>> list_api_keys() const;
    CloudResult<records::CreatedApiKey> create_api_key() const;
    CloudResult<void> revoke_api_key(const Uuid& id) const;
    CloudResult<std::vector<records::SessionInfo>> list_sessions() const;
    CloudResult<void> revoke_session(const Uuid& id) const;
    CloudResult<std::vector<records::FriendInfo>> list_friends() const;
    CloudResult<void> sign_out(const CloudCredential& credential, SignOutScope scope) const;

private:
    CloudResult<std::shared_ptr<const CloudCredential>> credential() const;
    /// Calls `call(service, credential)` when a credential may be sent; the refusal otherwise.
    template <typename Call>
    auto with_credential(Call call) const
        -> decltype(call(std::declval<CloudService&>(), std::declval<const CloudCredential&>())) {
        auto held = credential();
        if (!held) return std::unexpected(std::move(held.error()));
        return call(*service_, **held);
    }

    std::shared_ptr<const std::string> base_url_;
    CredentialSlot slot_;
    std::shared_ptr<CloudService> service_;
};

/// What every window and task gets of the cloud account: shared references to the client,
/// the credential, the upgrade notice and the account snapshot.
struct CloudAccountHandle {
    std::shared_ptr<const CloudApiClient> client;
    records::AccountCell account;

    const CredentialSlot& slot() const { return client->slot(); }
    const UpgradeNoticeCell& upgrade_notice() const { return client->upgrade_notice(); }
};

} // namespace tarvex_cloud::account::client
