#pragma once

#include "models/account.hpp"
#include "models/settings.hpp"

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_ui::cloud_account {

using tarvex_core::models::AccountInfo;
using tarvex_core::models::AreaId;
using tarvex_core::models::MapAreaPref;

/// The cloud service's address when the settings name none.
inline constexpr std::string_view kDefaultApiBaseUrl = "https://api.tarvex.app";

/// What the program signs in to the cloud service with.
struct CloudCredential {
    std::string session_token;
};

/// The signed-in credential, shared by the application, the cloud client and every task: an
/// atomically swapped cell plus the sign-in generation, which a sign-out or a new sign-in
/// advances so that results started under an older credential can be told apart.
class CredentialSlot {
public:
    explicit CredentialSlot(std::optional<CloudCredential> credential = std::nullopt);

    /// The current credential, or null.
    std::shared_ptr<const CloudCredential> credential() const;
    /// Replaces the credential and advances the generation.
    void publish(std::optional<CloudCredential> credential) const;
    std::uint64_t generation() const;

private:
    std::shared_ptr<std::atomic<std::shared_ptr<const CloudCredential>>> credential_;
    std::shared_ptr<std::atomic<std::uint64_t>> generation_;
};

/// What the views and tasks know of the cloud account; replaced as a whole, never in place.
struct CloudAccountSnapshot {
    std::optional<AccountInfo> account;
    std::optional<std::string> dismissed_upgrade_version;
    std::optional<std::string> offered_upgrade_version;
    bool signed_in = false;
    bool refreshing = false;
    bool email_verified = false;
    bool needs_nickname = false;
    bool out_of_date = false;
    std::optional<std::string> status;

    bool operator==(const CloudAccountSnapshot&) const = default;
};

/// The shared, atomically swapped account snapshot; copies share the cell.
class AccountCell {
public:
    AccountCell() : AccountCell(CloudAccountSnapshot{}) {}
    explicit AccountCell(CloudAccountSnapshot snapshot);

    std::shared_ptr<const CloudAccountSnapshot> load() const;
    void publish(CloudAccountSnapshot snapshot) const;

private:
    std::shared_ptr<std::atomic<std::shared_ptr<const CloudAccountSnapshot>>> cell_;
};

/// Why a cloud call gave no answer.
enum class CloudErrorKind {
    Unavailable,     ///< no client to reach the service with
    Refused,         ///< this program would not send the request (e.g. a token over http)
    Unauthorized,    ///< the credential was rejected
    NotFound,        ///< the resource does not exist
    ClientOutOfDate, ///< the service no longer serves this version
    Network,         ///< the service could not be reached in time
    Service,         ///< the service answered with an error
};

struct CloudError {
    CloudErrorKind kind = CloudErrorKind::Unavailable;
    std::string message;

    bool operator==(const CloudError&) const = default;
};

template <typename T> using CloudResult = std::expected<T, CloudError>;

/// The answer of the session refresh.
struct RefreshedSession {
    std::string session_token;
};

/// The answer of the health check.
struct HealthInfo {
    /// The newest client version the service announces, if any.
    std::optional<std::string> latest_version;
};

/// The cloud service's endpoints, one blocking call each; called on worker threads only.
/// The HTTP implementation sits behind this so the shell runs, and is tested, without one.
class CloudService {
public:
    virtual ~CloudService() = default;
    virtual CloudResult<RefreshedSession> refresh_session(const CloudCredential& credential) = 0;
    virtual CloudResult<AccountInfo> fetch_me(const CloudCredential& credential) = 0;
    virtual CloudResult<HealthInfo> check_health() = 0;
    virtual CloudResult<std::vector<MapAreaPref>>
    fetch_area_prefs(const CloudCredential& credential) = 0;
    virtual CloudResult<MapAreaPref> push_area_pref(const CloudCredential& credential,
                                                    const MapAreaPref& pref) = 0;
};

/// A service that answers every call with `Unavailable`: the program's service until it
/// has an HTTP client.
std::shared_ptr<CloudService> offline_cloud_service();

/// Whether a session token may be sent to `base_url`: https, or http to a loopback host.
[[nodiscard]] bool may_carry_token(std::string_view base_url);

/// The cloud client: the service's address and endpoints with the shared credential. Calls
/// that carry the token fail with `Refused` unless `may_carry_token(base_url)`, and with
/// `Unauthorized` when no credential is held.
class CloudApiClient {
public:
    CloudApiClient(std::string base_url, CredentialSlot slot,
                   std::shared_ptr<CloudService> service);

    const std::string& base_url() const { return *base_url_; }
    const CredentialSlot& slot() const { return slot_; }

    CloudResult<RefreshedSession> refresh_session() const;
    CloudResult<AccountInfo> fetch_me() const;
    CloudResult<HealthInfo> check_health() const;
    CloudResult<std::vector<MapAreaPref>> fetch_area_prefs() const;
    CloudResult<MapAreaPref> push_area_pref(const MapAreaPref& pref) const;

private:
    CloudResult<std::shared_ptr<const CloudCredential>> credential() const;

    std::shared_ptr<const std::string> base_url_;
    CredentialSlot slot_;
    std::shared_ptr<CloudService> service_;
};

/// What every window and task gets of the cloud account: shared references to the client,
/// the credential and the account snapshot.
struct CloudAccountHandle {
    std::shared_ptr<const CloudApiClient> client;
    AccountCell account;

    const CredentialSlot& slot() const { return client->slot(); }
};

/// The application's cloud account state: the shared handle and the upgrade-prompt inputs.
struct CloudAccountState {
    CloudAccountHandle handle;
    std::optional<std::string> dismissed_upgrade_version;
    /// Set when the user closed the upgrade banner; holds for the rest of the run.
    bool upgrade_banner_closed = false;
    /// The automatic update check setting, which also allows the upgrade prompt.
    bool upgrade_prompt_allowed = true;
};

/// The snapshot boot starts from: signed in (and refreshing) exactly when a token was
/// restored; the two account flags from the stored account record.
[[nodiscard]] CloudAccountSnapshot initial_snapshot(bool token_restored,
                                                    const std::optional<AccountInfo>& stored);

} // namespace tarvex_ui::cloud_account
