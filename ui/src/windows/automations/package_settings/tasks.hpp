#pragma once

#include "cloud_api/cloud_api_client.hpp"
#include "credentials/credential_store.hpp"
#include "packages/client/package_api_client.hpp"
#include "record_files/credential_entries.hpp"
#include "script_packages/package_lock.hpp"
#include "script_packages/package_params.hpp"
#include "script_packages/package_settings_store.hpp"
#include "task/task.hpp"
#include "windows/automations/package_settings/message.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvex_ui::windows::automations::package_settings {

using Task = tarvex_toolkit::task::Task<Message>;
using Credentials = std::shared_ptr<tarvex_platform::credentials::CredentialStore>;

/// A package an install wrote, with what it declares.
struct InstalledSettings {
    std::string specifier;
    std::string name;
    std::string version;
    std::vector<PackageParameter> params;
};

/// The dialog `package` needs: its required parameters without a stored value, each starting
/// empty (a secret) or from its declaration; none when nothing is missing.
[[nodiscard]] std::optional<RequiredSettingsEntry>
required_settings_entry_for(const std::filesystem::path& home, std::string_view server,
                            const tarvex_records::script_packages::PackageSecretLookup& has_secret,
                            const InstalledSettings& package, bool enable);

/// One value to keep, by parameter key.
using SettingWrite = std::pair<std::string, tarvex_records::script_packages::ParamWrite>;

/// What the dialog's Save writes, in parameter order: a secret's trimmed text, any other value
/// as JSON. The first missing or refused value gives "'{}' is required." or "'{}': {}".
[[nodiscard]] std::expected<std::vector<SettingWrite>, std::string>
required_settings_writes(const RequiredSettingsEntry& entry);

/// Works out the dialogs of `packages` (the installed one first) from what is stored; answers
/// `RequiredSettingsFound`.
[[nodiscard]] Task find_required_settings(std::optional<std::filesystem::path> home,
                                          std::string server, Credentials credentials,
                                          std::string specifier, bool enable,
                                          std::vector<InstalledSettings> packages);

/// What the settings section's save writes, in parameter order: a typed secret, trimmed,
/// required or not; a required value, edited or not; an optional value only once edited (none
/// left: it is taken out). A blank secret keeps the stored one. The first problem gives "'{}' is
/// required." or "'{}': {}", and nothing is written.
[[nodiscard]] std::expected<std::vector<SettingWrite>, std::string>
package_settings_writes(const PackageSettingsPage& page);

/// Which form a save answers.
enum class SaveFor : std::uint8_t { RequiredDialog, SettingsPage };

/// Keeps `writes` of `specifier` in order, stopping at the first failure; answers
/// `RequiredSettingsSaved` or `PackageSettingsSaved`.
[[nodiscard]] Task save_settings(std::optional<std::filesystem::path> home, std::string server,
                                 Credentials credentials, std::string specifier,
                                 std::vector<SettingWrite> writes, SaveFor answer);

/// The section of `specifier` from what is stored: a stored secret only as a mark, its field
/// empty; any other value as the form shows it. No parameters: none.
[[nodiscard]] std::optional<PackageSettingsPage>
settings_page_for(const std::filesystem::path& home, std::string_view server,
                  const tarvex_records::record_files::SecretContext& context, std::string specifier,
                  std::vector<PackageParameter> parameters);

/// Builds the section of `specifier` with `parameters`; answers `PackageSettingsLoaded`.
[[nodiscard]] Task load_settings_page(std::optional<std::filesystem::path> home, std::string server,
                                      Credentials credentials, std::string specifier,
                                      std::vector<PackageParameter> parameters);

/// What an installed package declares, from the manifest of the version it runs (the package
/// cache's), else the registry's at its pinned or newest version; a local package's from its
/// folder. Empty when none could be read. Blocks on the registry.
[[nodiscard]] std::vector<PackageParameter> installed_package_parameters(
    const std::filesystem::path& home, std::string_view server,
    const std::optional<tarvex_cloud::packages::client::PackageApiClient>& api,
    const tarvex_records::script_packages::LockedPackage& entry);

/// What an installed package declares when no registry call is needed to learn it: a local
/// package's folder (nothing when it does not read), else the package cache's manifest of the
/// version it runs; none when the cache lacks that version.
[[nodiscard]] std::optional<std::vector<PackageParameter>>
stored_package_parameters(const std::filesystem::path& home, std::string_view server,
                          const tarvex_records::script_packages::LockedPackage& entry);

/// Builds the section of an installed package from the manifest of the version it runs (the
/// package cache's), else, with a `client`, the registry's at its pinned or newest version;
/// answers `PackageSettingsLoaded`, with no parameters and `manifest_read` false when no
/// manifest could be read.
[[nodiscard]] Task load_installed_settings(std::optional<std::filesystem::path> home,
                                           std::string server, Credentials credentials,
                                           const tarvex_cloud::cloud_api::CloudApiClient* client,
                                           tarvex_records::script_packages::LockedPackage entry);

/// Deletes the stored secret `key` of `specifier` from the credential store and the fallback
/// file; answers `PackageSecretCleared`.
[[nodiscard]] Task clear_package_secret(std::optional<std::filesystem::path> home,
                                        std::string server, Credentials credentials,
                                        std::string specifier, std::string key);

/// Sets the lock's enabled flag of `specifier` in one lock change; answers `PackageEnabledSet`.
[[nodiscard]] Task set_package_enabled(std::optional<std::filesystem::path> home,
                                       std::string server, std::string specifier, bool enabled);

/// Adds the user's own local package `specifier` to the lock, enabled and updated
/// automatically, so the sessions load it; answers `PackageEnabledSet`.
[[nodiscard]] Task add_own_package(std::optional<std::filesystem::path> home, std::string server,
                                   std::string specifier);

/// Turns `specifier` on (adding it, updated automatically, when the lock lacks it) and
/// `others` off in one lock change; answers `PackageSwitched`.
[[nodiscard]] Task switch_package(std::optional<std::filesystem::path> home, std::string server,
                                  std::string specifier, std::vector<std::string> others);

/// Lists the server's local packages and reads their manifests; answers `LocalPackagesLoaded`.
[[nodiscard]] Task load_local_packages(std::optional<std::filesystem::path> home,
                                       std::string server);

/// Brings the lock's local installs in line with the packages folder and the signed-in owner,
/// then reads the lock; answers `InstalledPackagesLoaded`. Failures are warnings in the log.
[[nodiscard]] Task load_installed_packages(std::optional<std::filesystem::path> home,
                                           std::string server, std::optional<std::string> nickname);

/// Asks the registry what `specifier` (owner/name at `version`, the latest when none) requires;
/// answers `RequirementsResolved`.
[[nodiscard]] Task resolve_requirements(const tarvex_cloud::cloud_api::CloudApiClient& client,
                                        std::string specifier, std::string owner, std::string name,
                                        std::optional<std::string> version);

} // namespace tarvex_ui::windows::automations::package_settings
