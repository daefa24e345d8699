#include "cloud_account/token_store.hpp"

#include "logging/log.hpp"
#include "models/account.hpp"

namespace tarvex_ui::cloud_account {
namespace {

namespace credentials = tarvex_platform::credentials;
namespace logging = tarvex_platform::logging;

constexpr logging::Target kLog{"tarvex_ui::cloud_account"};

// Stands in when no credential store exists, so the models fall back to the file.
class NoCredentialStore : public credentials::CredentialStore {
    credentials::StoreResult<void> write_entry(const credentials::EntryName&,
                                               std::string_view) override {
        return std::unexpected(credentials::unavailable_error("none configured"));
    }
    credentials::StoreResult<std::string> read_entry(const credentials::EntryName&) override {
        return std::unexpected(credentials::unavailable_error("none configured"));
    }
    credentials::StoreResult<void> erase_entry(const credentials::EntryName&) override {
        return std::unexpected(credentials::unavailable_error("none configured"));
    }
};

template <typename Work> auto with_context(const TokenStore& tokens, Work work) {
    NoCredentialStore none;
    credentials::CredentialStore& store = tokens.store ? *tokens.store : none;
    tarvex_platform::Result<std::filesystem::path> home =
        tokens.home ? tarvex_platform::Result<std::filesystem::path>(*tokens.home)
                    : std::unexpected(tarvex_platform::Error("no home folder"));
    return work(tarvex_core::models::SecretContext{
        .store = store, .home = std::move(home), .key = tokens.key});
}

} // namespace

void TokenStore::save(std::string_view token) const {
    auto saved = with_context(*this, [&](const tarvex_core::models::SecretContext& context) {
        return tarvex_core::models::cloud_session_token_store(context, token);
    });
    if (!saved) {
        logging::warn(kLog, "failed to persist session token: {}", saved.error().full_text());
    }
}

tarvex_platform::Result<void> TokenStore::remove() const {
    if (!store) {
        if (!home) return std::unexpected(tarvex_platform::Error("no home folder"));
        return tarvex_core::models::cloud_session_fallback_remove(*home);
    }
    return with_context(*this, [](const tarvex_core::models::SecretContext& context) {
        auto removed = tarvex_core::models::cloud_session_token_delete(context);
        if (removed) return removed;
        return tarvex_core::models::cloud_session_token_delete(context);
    });
}

} // namespace tarvex_ui::cloud_account
