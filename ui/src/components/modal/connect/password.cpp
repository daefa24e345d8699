/*
 * Brings the stored auto-login password in line with the profile's text and then resets the
 * modal's password input. The placeholder in that text picks between deleting and storing, and a
 * successful store also records in the modal where the password ended up. An error is logged and
 * does not end the function early, so the reset runs on each path.
 */
#include "components/modal/connect/password.hpp"

#include "logging/log.hpp"
#include "models/secret_fallback.hpp"

#include <filesystem>
#include <system_error>

namespace tarvex_ui::components::modal::connect {
namespace {

namespace logging = tarvex_platform::logging;
namespace models = tarvex_core::models;

constexpr logging::Target kLog{"tarvex_ui::components::modal::connect"};

// Names the server and profile with the error; the password itself stays out of the log.
void warn_not_updated(std::string_view server, std::string_view profile,
                      const tarvex_platform::Error& error) {
    logging::warn(kLog, "Failed to update stored auto-login password for '{}/{}': {}", server,
                  profile, error.short_text());
}

} // namespace

void store_profile_password(ConnectModal& modal, const models::SecretContext& context,
                            std::string_view server, std::string_view profile,
                            std::string_view send_on_connect) {
    if (send_on_connect.find(models::kPasswordPlaceholder) == std::string_view::npos) {
        if (auto deleted = models::profile_password_delete(context, server, profile); !deleted) {
            warn_not_updated(server, profile, deleted.error());
        }
    } else if (!models::trim_white_space(modal.password).empty()) {
        // Stored as typed: blanks may be part of a password.
        if (auto stored = models::profile_password_store(context, server, profile, modal.password);
            !stored) {
            warn_not_updated(server, profile, stored.error());
        } else {
            // The store call removes the fallback file whenever the credential store took the
            // password, so a file left now means the store could not be used.
            auto file = models::profile_password_file_path(context, server, profile);
            // This overload reports trouble through the code instead of throwing; a check that
            // fails counts as no file.
            std::error_code ignored;
            const bool in_file = file && std::filesystem::exists(*file, ignored);
            modal.password_storage =
                in_file ? PasswordStorage::FallbackFile : PasswordStorage::CredentialStore;
        }
    }
    // Has to come last, since the storing branch still reads the typed password from the modal.
    clear_password_input(modal);
}

void clear_password_input(ConnectModal& modal) {
    modal.password.clear();
    // Changes only the modal's own state; a stored password stays where it is.
    modal.has_saved_password = false;
    modal.editing_password = false;
}

} // namespace tarvex_ui::components::modal::connect
