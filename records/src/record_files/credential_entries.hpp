#pragma once

#include "credentials/credential_store.hpp"
#include "error/error.hpp"
#include "record_files/secret_fallback.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvex_records::record_files {

/// The service name of every entry the program keeps in the credential store.
inline constexpr std::string_view kCredentialService = "tarvex";

/// The session token's entry user name when no override is set.
inline constexpr std::string_view kCloudSessionUser = "cloud-session";

/// The entry of a profile's auto-login password: user "profile-password:<server>/<profile>",
/// with the server and the profile also kept as separate parts.
[[nodiscard]] tarvex_platform::credentials::EntryName
profile_password_entry(std::string_view server, std::string_view profile);

/// The entry of a secret package parameter: user "pkgparam:<server>:<specifier>:<key>", with
/// the three also kept as separate parts, so a ":" inside a specifier or key cannot make two
/// secrets share an entry. The user name is also the secret's member in the server's package
/// secrets file.
[[nodiscard]] tarvex_platform::credentials::EntryName
package_secret_entry(std::string_view server, std::string_view specifier, std::string_view key);

/// The entry of the cloud session token: the keyring user override when one is set, else
/// "cloud-session".
[[nodiscard]] tarvex_platform::credentials::EntryName cloud_session_entry();

/// What every secret operation works with. Build one for each operation, off the GUI thread:
/// the store may wait for another process.
struct SecretContext {
    /// Tried first for every read, write and delete.
    tarvex_platform::credentials::CredentialStore& store;
    /// The home folder below which the fallback files live, or why it could not be found.
    tarvex_platform::Result<std::filesystem::path> home;
    /// Scrambles and unscrambles the fallback files.
    FallbackKey key;
};

/// A context on `store` with `home` and the fallback key of the settings there, read now.
[[nodiscard]] SecretContext
make_secret_context(tarvex_platform::credentials::CredentialStore& store,
                    const std::filesystem::path& home);

/// Whether a store failure means nothing is stored, as opposed to the store being unusable.
[[nodiscard]] inline bool is_no_entry(const tarvex_platform::credentials::StoreError& error) {
    return error.kind == tarvex_platform::credentials::StoreErrorKind::NoEntry;
}

/// Whether a store failure means no store answered at all (`unavailable_error`): a save then
/// kept the secret in its fallback file alone, so once that is gone nothing of it is left.
[[nodiscard]] inline bool
is_unreachable_store(const tarvex_platform::credentials::StoreError& error) {
    return error.kind == tarvex_platform::credentials::StoreErrorKind::Failure &&
           error.error.short_text().starts_with("credential store unavailable");
}

} // namespace tarvex_records::record_files
