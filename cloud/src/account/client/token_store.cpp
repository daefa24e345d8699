/*
 * Saves and removes the session token through the settings functions, handing them one context
 * made of the credential store, the home folder and the fallback key. Saving logs a failure and
 * returns nothing, while removing passes its error to the caller.
 */
#include "account/client/token_store.hpp"

#include "logging/log.hpp"
#include "record_files/home_dir.hpp"
#include "settings/account.hpp"

namespace tarvex_cloud::account::client {
namespace {

namespace credentials = tarvex_platform::credentials;
namespace logging = tarvex_platform::logging;

constexpr logging::Target kLog{"tarvex_cloud::account::client"};

template <typename Work> auto with_context(const TokenStore& tokens, Work work) {
    // Without a store the models fall back to the file.
    credentials::CredentialStore& store =
        tokens.store ? *tokens.store : credentials::no_credential_store();
    // The work runs to its end inside this call, while `tokens` keeps the store alive, so it must
    // not keep the context for later.
    return work(tarvex_records::record_files::SecretContext{
        .store = store,
        .home = tarvex_records::record_files::held_home(tokens.home),
        .key = tokens.key});
}

} // namespace

void TokenStore::save(std::string_view token) const {
    auto saved =
        with_context(*this, [&](const tarvex_records::record_files::SecretContext& context) {
            return tarvex_records::settings::cloud_session_token_store(context, token);
        });
    if (!saved) {
        logging::warn(kLog, "failed to persist session token: {}", saved.error().full_text());
    }
}

tarvex_platform::Result<void> TokenStore::remove() const {
    // With no store, a home folder that cannot be held ends the removal with that error, before
    // the fallback file is tried.
    if (!store) {
        auto held = tarvex_records::record_files::held_home(home);
        if (!held) return std::unexpected(std::move(held.error()));
        return tarvex_records::settings::cloud_session_fallback_remove(*held);
    }
    return with_context(*this, [](const tarvex_records::record_files::SecretContext& context) {
        auto removed = tarvex_records::settings::cloud_session_token_delete(context);
        if (removed) return removed;
        // The second result stands as it is: a failure then a success counts as removed, and two
        // failures give the second error.
        return tarvex_records::settings::cloud_session_token_delete(context);
    });
}

} // namespace tarvex_cloud::account::client
