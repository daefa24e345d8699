#include "account/client/http_service.hpp"

#include "cloud_api/cloud_api_client.hpp"
#include "http/client.hpp"
#include "json/record.hpp"

#include <optional>
#include <utility>

namespace tarvex_cloud::account::client {
namespace {

namespace http = tarvex_platform::http;
namespace json = tarvex_platform::json;

constexpr std::uint16_t kStatusUnauthorized = 401;
constexpr std::uint16_t kStatusForbidden = 403;
constexpr std::uint16_t kStatusNotFound = 404;
constexpr std::uint16_t kStatusUpgradeRequired = 426;

struct ErrorBody {
    std::optional<std::string> error;
    /// A machine-readable reason beside the message, e.g. "email_not_verified".
    std::optional<std::string> code;
};
constexpr auto json_fields(json::Tag<ErrorBody>) {
    return json::record("ErrorBody", json::field("error", &ErrorBody::error).or_default(),
                        json::field("code", &ErrorBody::code).or_default());
}

constexpr std::string_view kEmailNotVerifiedCode = "email_not_verified";

struct AddressBody {
    std::string email;
};
constexpr auto json_fields(json::Tag<AddressBody>) {
    return json::record("AddressBody", json::field("email", &AddressBody::email));
}

struct VerifyBody {
    std::string email;
    std::string code;
};
constexpr auto json_fields(json::Tag<VerifyBody>) {
    return json::record("VerifyBody", json::field("email", &VerifyBody::email),
                        json::field("code", &VerifyBody::code));
}

struct NicknameBody {
    std::string nickname;
};
constexpr auto json_fields(json::Tag<NicknameBody>) {
    return json::record("NicknameBody", json::field("nickname", &NicknameBody::nickname));
}

struct DisabledBody {
    bool disabled = false;
};
constexpr auto json_fields(json::Tag<DisabledBody>) {
    return json::record("DisabledBody", json::field("disabled", &DisabledBody::disabled));
}

struct SignOutBody {
    bool everywhere = false;
};
constexpr auto json_fields(json::Tag<SignOutBody>) {
    return json::record("SignOutBody", json::field("everywhere", &SignOutBody::everywhere));
}

CloudError error_of(const http::Response& response) {
    auto body = json::from_text<ErrorBody>(response.body);
    if (body && body->code == kEmailNotVerifiedCode) {
        return {CloudError::VerifiedEmailRequired{body->error.value_or("Email not verified")}};
    }
    switch (response.status) {
    case kStatusUnauthorized:
        return {CloudError::CredentialRejected{"Your session has expired; please sign in again"}};
    case kStatusForbidden:
        return {CloudError::SignInRequired{"This needs a signed-in session"}};
    case kStatusNotFound:
        return {CloudError::NotFoundOrNoAccess{}};
    case kStatusUpgradeRequired:
        return {CloudError::ClientOutOfDate{}};
    default:
        break;
    }
    if (body && body->error && !body->error->empty()) {
        return {CloudError::ServiceFailure{*body->error}};
    }
    return {CloudError::ServiceFailure{"The cloud service answered " +
                                       std::to_string(response.status)}};
}

template <typename T> CloudResult<T> decode(const std::string& text) {
    auto value = json::from_text<T>(text);
    if (!value) {
        return std::unexpected(CloudError{CloudError::ServiceFailure{
            "The cloud service sent an answer this version cannot read: " +
            value.error().short_text()}});
    }
    return std::move(*value);
}

template <typename T> std::string encode(const T& body) {
    // Only bools and texts: the writer cannot refuse them.
    return json::to_text(body, {.layout = json::Layout::Compact}).value();
}

class HttpCloudService : public CloudService {
public:
    HttpCloudService(http::HttpClient client, std::string base_url)
        : client_(std::move(client)), base_url_(std::move(base_url)) {}

    CloudResult<RefreshedSession> refresh_session(const CloudCredential& credential) override {
        // The refresh extends the session's life; its token stays the same.
        auto answer = call(http::Method::Post, "/auth/refresh", std::nullopt, &credential);
        if (!answer) return std::unexpected(std::move(answer.error()));
        return RefreshedSession{credential.token};
    }

    CloudResult<AccountInfo> fetch_me(const CloudCredential& credential) override {
        return call_for<AccountInfo>(http::Method::Get, "/me", std::nullopt, &credential);
    }

    CloudResult<void> check_health() override {
        return call(http::Method::Get, "/health", std::nullopt, nullptr);
    }

    CloudResult<std::vector<MapAreaPref>>
    fetch_area_prefs(const CloudCredential& credential) override {
        return call_for<std::vector<MapAreaPref>>(http::Method::Get, "/me/area-prefs", std::nullopt,
                                                  &credential);
    }

    CloudResult<MapAreaPref> push_area_pref(const CloudCredential& credential,
                                            const MapAreaPref& pref) override {
        return call_for<MapAreaPref>(
            http::Method::Put, "/me/area-prefs/" + tarvex_platform::uuid::format_uuid(pref.area_id),
            encode(DisabledBody{pref.disabled}), &credential);
    }

    CloudResult<void> email_login_code(const std::string& address) override {
        return call(http::Method::Post, "/auth/email/code", encode(AddressBody{address}), nullptr);
    }

    CloudResult<records::AuthSession> verify_email(const std::string& address,
                                                   const std::string& code) override {
        return call_for<records::AuthSession>(http::Method::Post, "/auth/email/verify",
                                              encode(VerifyBody{address, code}), nullptr);
    }

    CloudResult<void> resend_login_code(const std::string& address) override {
        return call(http::Method::Post, "/auth/email/resend", encode(AddressBody{address}),
                    nullptr);
    }

    CloudResult<records::UserProfile> save_nickname(const CloudCredential& credential,
                                                    const std::string& nickname) override {
        return call_for<records::UserProfile>(http::Method::Put, "/me/nickname",
                                              encode(NicknameBody{nickname}), &credential);
    }

    CloudResult<std::vector<records::ApiKeyInfo>>
    list_api_keys(const CloudCredential& credential) override {
        return call_for<std::vector<records::ApiKeyInfo>>(http::Method::Get, "/me/api-keys",
                                                          std::nullopt, &credential);
    }

    CloudResult<records::CreatedApiKey> create_api_key(const CloudCredential& credential) override {
        return call_for<records::CreatedApiKey>(http::Method::Post, "/me/api-keys", std::nullopt,
                                                &credential);
    }

    CloudResult<void> revoke_api_key(const CloudCredential& credential, const Uuid& id) override {
        return call(http::Method::Delete, "/me/api-keys/" + tarvex_platform::uuid::format_uuid(id),
                    std::nullopt, &credential);
    }

    CloudResult<std::vector<records::SessionInfo>>
    list_sessions(const CloudCredential& credential) override {
        return call_for<std::vector<records::SessionInfo>>(http::Method::Get, "/me/sessions",
                                                           std::nullopt, &credential);
    }

    CloudResult<void> revoke_session(const CloudCredential& credential, const Uuid& id) override {
        return call(http::Method::Delete, "/me/sessions/" + tarvex_platform::uuid::format_uuid(id),
                    std::nullopt, &credential);
    }

    CloudResult<std::vector<records::FriendInfo>>
    list_friends(const CloudCredential& credential) override {
        return call_for<std::vector<records::FriendInfo>>(http::Method::Get, "/me/friends",
                                                          std::nullopt, &credential);
    }

    CloudResult<void> sign_out(const CloudCredential& credential, SignOutScope scope) override {
        return call(http::Method::Post, "/auth/logout",
                    encode(SignOutBody{scope == SignOutScope::Everywhere}), &credential);
    }

private:
    // The answer's body on a 2xx status; the mapped error otherwise.
    CloudResult<std::string> send(http::Method method, std::string path,
                                  std::optional<std::string> body,
                                  const CloudCredential* credential) const {
        http::Request request = body
                                    ? http::json_request(method, base_url_ + path, std::move(*body))
                                    : http::Request{.method = method, .url = base_url_ + path};
        if (credential) {
            request.headers.push_back({"Authorization", "Bearer " + credential->token});
        }
        auto response = client_.send(request);
        if (!response) {
            return std::unexpected(CloudError{CloudError::ServiceUnreachable{
                "Could not reach the cloud service: " + response.error().short_text()}});
        }
        cloud_api::record_upgrade_notice(upgrade_notice(), *response);
        if (!response->is_success()) return std::unexpected(error_of(*response));
        return std::move(response->body);
    }

    CloudResult<void> call(http::Method method, std::string path, std::optional<std::string> body,
                           const CloudCredential* credential) const {
        auto answer = send(method, std::move(path), std::move(body), credential);
        if (!answer) return std::unexpected(std::move(answer.error()));
        return {};
    }

    template <typename T>
    CloudResult<T> call_for(http::Method method, std::string path, std::optional<std::string> body,
                            const CloudCredential* credential) const {
        auto answer = send(method, std::move(path), std::move(body), credential);
        if (!answer) return std::unexpected(std::move(answer.error()));
        return decode<T>(*answer);
    }

    http::HttpClient client_;
    std::string base_url_;
};

} // namespace

std::shared_ptr<CloudService> http_cloud_service(std::string base_url) {
    while (base_url.ends_with('/')) {
        base_url.pop_back();
    }
    return std::make_shared<HttpCloudService>(cloud_api::build_http_client(), std::move(base_url));
}

} // namespace tarvex_cloud::account::client
