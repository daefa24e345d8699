#pragma once

#include "cloud_api/cloud_api_client.hpp"
#include "credentials/credential_store.hpp"
#include "script_packages/package_params.hpp"
#include "script_packages/package_settings_store.hpp"
#include "task/task.hpp"
#include "windows/automations/message.hpp"

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvex_ui::windows::automations::package_settings {

using Task = tarvex_toolkit::task::Task<automations::Message>;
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

/// Keeps `writes` of `specifier` in order, stopping at the first failure; answers
/// `RequiredSettingsSaved`.
[[nodiscard]] Task save_settings(std::optional<std::filesystem::path> home, std::string server,
                                 Credentials credentials, std::string specifier,
                                 std::vector<SettingWrite> writes);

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
