#pragma once

#include "credentials/credential_store.hpp"
#include "error/error.hpp"
#include "record_files/credential_entries.hpp"
#include "record_files/secret_fallback.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace tarvex_ui::components::connect_dialog {

/// What the dialog's background tasks work with. Copied into every task.
struct ConnectServices {
    /// The folder holding the servers; none when the program has no home folder.
    std::optional<std::filesystem::path> home;
    /// Shared by the application, which made it, and every task still running, since a task
    /// may outlive the dialog. Never called on the GUI thread.
    std::shared_ptr<tarvex_platform::credentials::CredentialStore> store;
    /// The key of the scrambled password files, from the application's settings.
    tarvex_records::record_files::FallbackKey key;
};

/// The folder holding the servers, or the error "no home folder" when the services hold none.
[[nodiscard]] tarvex_platform::Result<std::filesystem::path>
home_dir(const ConnectServices& services);

/// What the password functions work with. Borrows `services.store`: keep `services` alive
/// while the context is used.
[[nodiscard]] tarvex_records::record_files::SecretContext
secret_context(const ConnectServices& services);

/// Whether `name` may name a new server or profile: not empty, and only letters and digits in
/// the Unicode sense, "_" and "-".
[[nodiscard]] bool is_valid_record_name(std::string_view name);

} // namespace tarvex_ui::components::connect_dialog
