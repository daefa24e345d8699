#pragma once

#include <fmt/format.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tarvex_cloud::cloud_api {

enum class CredentialKind {
    ApiKey,
    /// The session token a sign-in gives, and the one restored at start-up.
    SessionToken,
};

/// The bearer credential every cloud request carries: both kinds are sent alike, as "Bearer "
/// and the token. Immutable: a new token is a new credential. Its formatted form hides the
/// token.
struct CloudCredential {
    std::string token;
    CredentialKind kind = CredentialKind::SessionToken;

    friend bool operator==(const CloudCredential&, const CloudCredential&) = default;
};

/// The one holder of the cloud credential, shared by every cloud client of the GUI and the
/// sessions; copies share the cell and the generation. Readers on any thread load without a
/// lock and see the old credential or the new one whole; only the GUI thread publishes. Each
/// publication raises the generation, so results of work started under an older credential
/// can be told apart and dropped.
class CredentialSlot {
public:
    /// Generation 0.
    explicit CredentialSlot(std::optional<CloudCredential> credential = std::nullopt);

    /// The current credential, or null when signed out.
    [[nodiscard]] std::shared_ptr<const CloudCredential> credential() const;
    /// Replaces the credential, then raises the generation by one.
    void publish(std::optional<CloudCredential> credential) const;
    [[nodiscard]] std::uint64_t generation() const;

private:
    std::shared_ptr<std::atomic<std::shared_ptr<const CloudCredential>>> credential_;
    std::shared_ptr<std::atomic<std::uint64_t>> generation_;
};

/// The client version the cloud service last announced, as its answers name it: replaced
/// whole by the workers that read the answers, read by the GUI; copies share the cell.
class UpgradeNoticeCell {
public:
    UpgradeNoticeCell();

    /// The announced version, or nothing before any answer named one.
    [[nodiscard]] std::optional<std::string> load() const;
    void publish(std::string version) const;

private:
    std::shared_ptr<std::atomic<std::shared_ptr<const std::string>>> cell_;
};

} // namespace tarvex_cloud::cloud_api

template <> struct fmt::formatter<tarvex_cloud::cloud_api::CloudCredential> {
    constexpr auto parse(format_parse_context& context) { return context.begin(); }
    auto format(const tarvex_cloud::cloud_api::CloudCredential& credential,
                format_context& context) const {
        const bool api_key = credential.kind == tarvex_cloud::cloud_api::CredentialKind::ApiKey;
        return fmt::format_to(context.out(), "CloudCredential {{ kind: {}, token: <redacted> }}",
                              api_key ? "ApiKey" : "SessionToken");
    }
};
