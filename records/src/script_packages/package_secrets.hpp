#pragma once

#include "error/error.hpp"
#include "record_files/credential_entries.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex_records::script_packages {

/// The name of a server's package secrets fallback file, in the server's folder.
inline constexpr std::string_view kPackageSecretsFile = ".package-secrets.json";

/// A secret package parameter of `server`'s package `specifier`: the credential store's entry,
/// else the member of the server's fallback file. Never fails: the first store failure other
/// than "nothing stored" in the process is a warning in the log, later ones are silent; a
/// member that does not unscramble gives none silently.
[[nodiscard]] std::optional<std::string>
package_secret_get(const record_files::SecretContext& context, std::string_view server,
                   std::string_view specifier, std::string_view key);

/// The members of `server_folder`'s fallback file (entry user name to scrambled value); empty
/// when the file is missing or unreadable, and empty with a warning in the log when it is not
/// one JSON object of strings. A name given twice keeps its later value.
[[nodiscard]] std::map<std::string, std::string>
package_secrets_fallback_load(const std::filesystem::path& server_folder);

/// Where a stored secret went.
enum class SecretPlace : unsigned char {
    Keyring,       ///< the credential store
    ScrambledFile, ///< the server's fallback file, the store having failed
};

/// Stores a secret in the credential store, then removes any copy of it from the fallback file.
/// When the store fails: a warning, then the scrambled value is put into the server's fallback
/// file (created with mode 0600 and the server's folder if missing, changed under the file's
/// path lock; an unparsable file is kept aside first), and the store's old entry is deleted if
/// it can be. Answers where the secret went. Fails with the home folder's or server name's error,
/// "Failed to create server dir <folder>" or "Failed to write <path>", each with its cause.
[[nodiscard]] tarvex_platform::Result<SecretPlace>
package_secret_store(const record_files::SecretContext& context, std::string_view server,
                     std::string_view specifier, std::string_view key, std::string_view value);

/// Deletes a secret from the credential store and from the fallback file; creates nothing.
/// Fails with "Failed to delete package secret from the OS keyring: <reason>", else with the
/// first failure to find the server's folder or to rewrite the file.
[[nodiscard]] tarvex_platform::Result<void>
package_secret_delete(const record_files::SecretContext& context, std::string_view server,
                      std::string_view specifier, std::string_view key);

} // namespace tarvex_records::script_packages
