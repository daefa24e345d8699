#pragma once

#include "packages/client/package_api_client.hpp"
#include "task/task.hpp"
#include "windows/automations/package_updates/message.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_ui::windows::automations::package_updates {

using Task = tarvex_toolkit::task::Task<Message>;
using tarvex_cloud::packages::client::PackageApiClient;

/// What owner/name at `version` asks for with its dependencies; answers `UpdateChecked`.
[[nodiscard]] Task check_update(PackageApiClient api, std::string specifier, std::string owner,
                                std::string name, std::optional<std::string> version);

/// Replaces the consent of `specifier` in one lock change; answers `ConsentWritten`.
[[nodiscard]] Task write_consent(std::optional<std::filesystem::path> home, std::string server,
                                 std::string specifier, PackagePermissions permissions,
                                 bool granted);

/// Sets the update mode of `specifier` in one lock change; answers `UpdateModeWritten`.
[[nodiscard]] Task write_update_mode(std::optional<std::filesystem::path> home, std::string server,
                                     std::string specifier,
                                     tarvex_records::script_packages::UpdateMode mode);

/// What became of the account install `specifier` (nickname/name) once the local package of
/// that name was deleted: parked while the registry is asked, enabled again (untrusted: the
/// trust was the local copy's) when the registry still has it and it was enabled, removed when
/// the registry has it no more and no folder of that name is back. Every doubt keeps the entry.
[[nodiscard]] AccountInstallOutcome
settle_deleted_package_install(const PackageApiClient& api, const std::filesystem::path& home,
                               std::string_view server, std::string_view nickname,
                               std::string_view name, std::string_view specifier);

/// `settle_deleted_package_install` in the background; answers `AccountInstallChecked`.
[[nodiscard]] Task check_deleted_package_install(PackageApiClient api,
                                                 std::optional<std::filesystem::path> home,
                                                 std::string server, std::string nickname,
                                                 std::string name, std::string specifier);

/// Removes the account installs of `names` the registry no longer has, unless a folder of that
/// name is in the packages folder (or whether one is cannot be told); answers
/// `AccountInstallChecked`.
[[nodiscard]] Task prune_account_installs(PackageApiClient api,
                                          std::optional<std::filesystem::path> home,
                                          std::string server, std::string nickname,
                                          std::vector<std::string> names);

} // namespace tarvex_ui::windows::automations::package_updates
