#include "cloud_account/account.hpp"

#include <utility>

namespace tarvex_ui::cloud_account {
namespace {

class OfflineCloudService : public CloudService {
public:
    CloudResult<RefreshedSession> refresh_session(const CloudCredential&) override {
        return unavailable();
    }
    CloudResult<AccountInfo> fetch_me(const CloudCredential&) override { return unavailable(); }
    CloudResult<HealthInfo> check_health() override { return unavailable(); }
    CloudResult<std::vector<MapAreaPref>> fetch_area_prefs(const CloudCredential&) override {
        return unavailable();
    }
    CloudResult<MapAreaPref> push_area_pref(const CloudCredential&, const MapAreaPref&) override {
        return unavailable();
    }

private:
    static std::unexpected<CloudError> unavailable() {
        return std::unexpected(
            CloudError{CloudErrorKind::Unavailable, "the cloud service cannot be reached"});
    }
};

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The host of an http(s) address: after the scheme, up to the first "/", "?" or "#", without
// user information and port.
std::string_view host_of(std::string_view rest) {
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
        rest.remove_prefix(at + 1);
    }
    if (rest.starts_with('[')) return rest.substr(0, rest.find(']') + 1);
    return rest.substr(0, rest.find(':'));
}

bool is_loopback_host(std::string_view host) {
    if (host == "[::1]") return true;
    if (starts_with_ignoring_case(host, "localhost") && host.size() == 9) return true;
    return host.starts_with("127.") &&
           host.find_first_not_of("0123456789.") == std::string_view::npos;
}

std::unexpected<CloudError> refused(std::string message) {
    return std::unexpected(CloudError{CloudErrorKind::Refused, std::move(message)});
}

} // namespace

CredentialSlot::CredentialSlot(std::optional<CloudCredential> credential)
    : credential_(std::make_shared<std::atomic<std::shared_ptr<const CloudCredential>>>()),
      generation_(std::make_shared<std::atomic<std::uint64_t>>(0)) {
    if (credential) credential_->store(std::make_shared<const CloudCredential>(*credential));
}

std::shared_ptr<const CloudCredential> CredentialSlot::credential() const {
    return credential_->load();
}

void CredentialSlot::publish(std::optional<CloudCredential> credential) const {
    credential_->store(credential ? std::make_shared<const CloudCredential>(std::move(*credential))
                                  : nullptr);
    generation_->fetch_add(1);
}

std::uint64_t CredentialSlot::generation() const { return generation_->load(); }

AccountCell::AccountCell(CloudAccountSnapshot snapshot)
    : cell_(std::make_shared<std::atomic<std::shared_ptr<const CloudAccountSnapshot>>>(
          std::make_shared<const CloudAccountSnapshot>(std::move(snapshot)))) {}

std::shared_ptr<const CloudAccountSnapshot> AccountCell::load() const { return cell_->load(); }

void AccountCell::publish(CloudAccountSnapshot snapshot) const {
    cell_->store(std::make_shared<const CloudAccountSnapshot>(std::move(snapshot)));
}

std::shared_ptr<CloudService> offline_cloud_service() {
    return std::make_shared<OfflineCloudService>();
}

bool may_carry_token(std::string_view base_url) {
    if (starts_with_ignoring_case(base_url, "https://"))
        return !host_of(base_url.substr(8)).empty();
    if (starts_with_ignoring_case(base_url, "http://")) {
        return is_loopback_host(host_of(base_url.substr(7)));
    }
    return false;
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
    if (!may_carry_token(*base_url_)) {
        return refused("the session token is sent only over https (or http to this machine), "
                       "not to " +
                       *base_url_);
    }
    auto credential = slot_.credential();
    if (!credential) {
        return std::unexpected(CloudError{CloudErrorKind::Unauthorized, "not signed in"});
    }
    return credential;
}

CloudResult<RefreshedSession> CloudApiClient::refresh_session() const {
    auto credential = this->credential();
    if (!credential) return std::unexpected(std::move(credential.error()));
    return service_->refresh_session(**credential);
}

CloudResult<AccountInfo> CloudApiClient::fetch_me() const {
    auto credential = this->credential();
    if (!credential) return std::unexpected(std::move(credential.error()));
    return service_->fetch_me(**credential);
}

CloudResult<HealthInfo> CloudApiClient::check_health() const { return service_->check_health(); }

CloudResult<std::vector<MapAreaPref>> CloudApiClient::fetch_area_prefs() const {
    auto credential = this->credential();
    if (!credential) return std::unexpected(std::move(credential.error()));
    return service_->fetch_area_prefs(**credential);
}

CloudResult<MapAreaPref> CloudApiClient::push_area_pref(const MapAreaPref& pref) const {
    auto credential = this->credential();
    if (!credential) return std::unexpected(std::move(credential.error()));
    return service_->push_area_pref(**credential, pref);
}

CloudAccountSnapshot initial_snapshot(bool token_restored,
                                      const std::optional<AccountInfo>& stored) {
    CloudAccountSnapshot snapshot;
    snapshot.signed_in = token_restored;
    snapshot.refreshing = token_restored;
    if (stored) {
        snapshot.email_verified = stored->email_verified;
        snapshot.needs_nickname = stored->needs_nickname;
    }
    return snapshot;
}

} // namespace tarvex_ui::cloud_account
