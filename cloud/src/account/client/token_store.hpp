#pragma once

#include "credentials/credential_store.hpp"
#include "record_files/secret_fallback.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex_cloud::account::client {

/// Where the session token is kept between runs: the credential store, else a scrambled
/// fallback file in the home folder. Copies share the store. Every call blocks on the store:
/// worker threads only.
struct TokenStore {
    /// None: no store answers, so only the fallback file is used.
    std::shared_ptr<tarvex_platform::credentials::CredentialStore> store;
    std::optional<std::filesystem::path> home;
    tarvex_records::record_files::FallbackKey key;

    /// Stores the token of a new sign-in. A failure is logged here, as a warning: the running
    /// program goes on with the token it holds, so only the next start finds the user signed
    /// out.
    void save(std::string_view token) const;
    /// Removes the stored token, trying once more when the first attempt fails, so a token
    /// the user signed out of is not silently kept.
    [[nodiscard]] tarvex_platform::Result<void> remove() const;
};

} // namespace tarvex_cloud::account::client
