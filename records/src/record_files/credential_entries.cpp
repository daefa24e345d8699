#include "record_files/credential_entries.hpp"

#include "settings/keyring_user_override.hpp"
#include "settings/settings.hpp"

#include <fmt/format.h>

namespace tarvex_records::record_files {

using tarvex_platform::credentials::EntryName;

EntryName profile_password_entry(std::string_view server, std::string_view profile) {
    return EntryName{std::string(kCredentialService),
                     fmt::format("profile-password:{}/{}", server, profile),
                     {std::string(server), std::string(profile)}};
}

EntryName package_secret_entry(std::string_view server, std::string_view specifier,
                               std::string_view key) {
    return EntryName{std::string(kCredentialService),
                     fmt::format("pkgparam:{}:{}:{}", server, specifier, key),
                     {std::string(server), std::string(specifier), std::string(key)}};
}

EntryName cloud_session_entry() {
    return EntryName{std::string(kCredentialService),
                     settings::keyring_user_override().value_or(std::string(kCloudSessionUser)),
                     {}};
}

SecretContext make_secret_context(tarvex_platform::credentials::CredentialStore& store,
                                  const std::filesystem::path& home) {
    return SecretContext{
        .store = store, .home = home, .key = settings::settings_load(home).secret_fallback_key};
}

} // namespace tarvex_records::record_files
