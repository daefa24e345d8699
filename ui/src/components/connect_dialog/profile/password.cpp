#include "components/connect_dialog/profile/password.hpp"

#include "components/connect_dialog/services.hpp"
#include "logging/log.hpp"
#include "record_files/secret_fallback.hpp"
#include "server_config/profile.hpp"

#include <filesystem>
#include <system_error>

namespace tarvex_ui::components::connect_dialog::profile {
namespace {

namespace logging = tarvex_platform::logging;
namespace records = tarvex_records;

constexpr logging::Target kLog{"tarvex_ui::components::connect_dialog"};

void warn_not_updated(std::string_view server, std::string_view profile,
                      const tarvex_platform::Error& error) {
    logging::warn(kLog, "Failed to update stored auto-login password for '{}/{}': {}", server,
                  profile, error.short_text());
}

bool has_fallback_file(const records::record_files::SecretContext& context, std::string_view server,
                       std::string_view profile) {
    auto file = records::server_config::profile_password_file_path(context, server, profile);
    std::error_code ignored;
    return file && std::filesystem::exists(*file, ignored);
}

} // namespace

std::optional<PasswordStorage>
store_profile_password(const records::record_files::SecretContext& context, std::string_view server,
                       std::string_view profile, std::string_view password,
                       std::string_view send_on_connect) {
    if (send_on_connect.find(records::server_config::kPasswordPlaceholder) ==
        std::string_view::npos) {
        if (auto deleted =
                records::server_config::profile_password_delete(context, server, profile);
            !deleted) {
            warn_not_updated(server, profile, deleted.error());
        }
        return std::nullopt;
    }
    if (tarvex_platform::text::trim_white_space(password).empty()) return std::nullopt;
    // Stored as typed: blanks may be part of a password.
    if (auto stored =
            records::server_config::profile_password_store(context, server, profile, password);
        !stored) {
        warn_not_updated(server, profile, stored.error());
        return std::nullopt;
    }
    // The store call removes the fallback file whenever the credential store took the
    // password, so a file left now means the store could not be used.
    return has_fallback_file(context, server, profile) ? PasswordStorage::FallbackFile
                                                       : PasswordStorage::CredentialStore;
}

std::optional<PasswordStorage>
saved_password_storage(const records::record_files::SecretContext& context, std::string_view server,
                       std::string_view profile) {
    if (context.store.get_password(
            records::record_files::profile_password_entry(server, profile))) {
        return PasswordStorage::CredentialStore;
    }
    if (records::server_config::profile_password_exists(context, server, profile)) {
        return PasswordStorage::FallbackFile;
    }
    return std::nullopt;
}

} // namespace tarvex_ui::components::connect_dialog::profile
